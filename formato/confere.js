// Confere um funcionario.dat com a descrição Kaitai Struct do formato
// (funcionario.ksy): compila a descrição para JavaScript, lê o arquivo com o
// leitor gerado, de qualquer número de registros, e lista cada um. Com
// --execucao SAIDA.TXT, compara também os registros, campo a campo, com os
// que o programa mostrou na última listagem dessa saída, lidos por ele
// mesmo: dois leitores independentes dos mesmos bytes. E confere, calado,
// que a descrição aceita o texto mais longo que cabe e recusa um registro
// parcial no fim e um campo de texto sem o byte zero final. Um arquivo que
// não confere termina com uma linha que diz o quê, e o código 1. Vários
// arquivos, cada um com o seu --execucao, numa chamada só: a descrição é
// compilada uma vez.
//
//   node formato/confere.js FUNCIONARIO.DAT [--execucao SAIDA.TXT] [FUNCIONARIO.DAT ...]
//       (com os pacotes do npm em build/npm: tests/pacotes_do_formato.sh)
'use strict';

const fs = require('node:fs');
const util = require('node:util');
const { pacote, campos, compila, primeiraLinha } = require('./descricao');

const KaitaiStream = pacote('kaitai-struct/KaitaiStream');
const registro = (() => {
  try {
    return campos();
  } catch (erro) {
    return falha(`formato/funcionario.ksy: ${primeiraLinha(erro)}`);
  }
})();
const tamanho = registro[registro.length - 1].inicio + registro[registro.length - 1].largura;
const textos = registro.filter(({ tipo }) => tipo === 'texto');

// Os registros da última listagem de uma saída do programa, como ele os
// mostrou: um valor por linha do bloco, na ordem do bloco (o código, o
// último número da primeira linha; os outros, depois do rótulo), em texto.
function listados(saida) {
  const listagem = saida.split('Lendo funcionários do arquivo...').pop();
  return listagem.split(/\*{46}/).map((bloco) => bloco.trim()).filter((bloco) => bloco)
    .map((bloco) => bloco.split('\n').map((linha, i) => (i === 0 ? linha.split(' ').pop()
      : linha.slice(linha.indexOf(': ') + 2))));
}

// Em que ordem o bloco mostra os campos, que não precisa ser a do arquivo:
// a linha j mostra o campo cujo valor lido é o da linha j em todo registro.
// Uma linha que mais de um campo explica fica com o que sobra dos outros;
// uma que nenhum explica, com o campo do arquivo na mesma posição (e a
// comparação aponta a diferença).
function ordemMostrada(lidos, crus) {
  const candidatos = crus[0].map((_, j) => registro.filter(({ nome, tipo }) => lidos.every((lido, k) => (
    k >= crus.length || mesmoValor(tipo, lido[nome], numero(tipo, crus[k][j]))))));
  const ordem = [];
  for (let achou = true; achou;) {
    achou = false;
    candidatos.forEach((deste, j) => {
      if (ordem[j] === undefined && deste.length === 1) {
        [ordem[j]] = deste;
        candidatos.forEach((outros, i) => { candidatos[i] = i === j ? outros : outros.filter((c) => c !== deste[0]); });
        achou = true;
      }
    });
  }
  // Campos que nenhum registro distingue (os mesmos valores em todos): um
  // qualquer dos que sobram.
  candidatos.forEach((deste, j) => {
    ordem[j] = ordem[j] || deste.find((campo) => !ordem.includes(campo));
  });
  return crus[0].map((_, j) => ordem[j] || registro[j]);
}

// Os registros mostrados, por campo, na ordem do bloco.
function mostradosPorCampo(lidos, crus) {
  const ordem = ordemMostrada(lidos, crus);
  return crus.map((valores) => Object.fromEntries(ordem.map((campo, j) => [campo.nome,
    numero(campo.tipo, valores[j])])));
}

// Um valor como texto, número ou, num inteiro de 8 bytes, BigInt, exato.
function numero(tipo, texto) {
  if (tipo === 'texto') {
    return texto;
  }
  // Um texto que não é um inteiro (numa linha de outro campo) fica texto.
  if (/^[su]8$/.test(tipo)) {
    return /^-?\d+$/.test(texto) ? BigInt(texto) : texto;
  }
  return Number(texto);
}

// JSON, com os BigInt como os seus algarismos.
function json(valor) {
  return JSON.stringify(valor, (_, v) => (typeof v === 'bigint' ? v.toString() : v));
}

// Um valor lido é o mostrado? Um número real foi mostrado com duas casas.
function mesmoValor(tipo, lido, mostrado) {
  return /^f[48]$/.test(tipo)
    ? Math.abs(lido - mostrado) <= 0.005 + 1e-9 * Math.abs(lido)
    : util.isDeepStrictEqual(lido, mostrado);
}

// O registro lido é o mostrado?
function mesmoRegistro(lido, mostrado) {
  return registro.every(({ nome, tipo }) => mesmoValor(tipo, lido[nome], mostrado[nome]));
}

// O leitor que o compilador gera, carregado como um módulo.
async function geraLeitor() {
  const gerados = await compila('javascript');
  const modulo = { exports: {} };
  new Function('module', 'exports', 'require', gerados['Funcionario.js'])(modulo, modulo.exports, pacote);
  return modulo.exports.Funcionario;
}

function le(Funcionario, bytes) {
  return new Funcionario(new KaitaiStream(bytes));
}

// O valor de um campo lido. O último byte de um texto é lido só quando
// pedido, e é ao ser lido que a descrição confere que ele é zero.
function valor(campo, tipo) {
  if (tipo !== 'texto') {
    return campo;
  }
  if (campo.ultimoByte !== 0) {
    throw new Error('ultimo_byte não conferido');
  }
  return campo.valor;
}

// Os valores de cada registro lido, por campo. Um inteiro de 8 bytes, que
// o leitor gerado dá como Number (exato só até 2^53), vem dos seus bytes,
// como BigInt, depois de conferido com o do leitor.
function valores({ registros }, bytes) {
  return registros.map((lido, k) => Object.fromEntries(registro.map(({ nome, tipo, inicio }) => {
    const lidoAgora = valor(lido[nome], tipo);
    if (!/^[su]8$/.test(tipo)) {
      return [nome, lidoAgora];
    }
    const posicao = k * tamanho + inicio;
    const exato = tipo === 's8' ? bytes.readBigInt64LE(posicao) : bytes.readBigUInt64LE(posicao);
    if (Number(exato) !== Number(lidoAgora)) {
      throw new Error(`${nome} do registro ${k}: o leitor gerado dá ${lidoAgora}, os bytes ${exato}`);
    }
    return [nome, exato];
  })));
}

// Termina com uma linha que diz o que está errado, e o código 1.
function falha(texto) {
  console.error(texto);
  process.exit(1);
}

// A descrição recusa o que o formato não aceita; calada, se recusa.
function recusa(Funcionario, bytes, Erro, caso) {
  try {
    valores(le(Funcionario, bytes), bytes);
  } catch (erro) {
    if (erro instanceof Erro) {
      return;
    }
    falha(`a descrição recusou ${caso} com outro erro: ${primeiraLinha(erro)}`);
  }
  falha(`a descrição aceitou ${caso}`);
}

function compara(arquivo, lidos, mostrados, saida) {
  lidos.forEach((registro, k) => {
    if (k < mostrados.length && !mesmoRegistro(registro, mostrados[k])) {
      falha(`${arquivo}: o registro ${k} (byte ${k * tamanho}) é ${json(registro)}; ` +
        `${saida} mostra ${json(mostrados[k])}`);
    }
  });
  if (lidos.length !== mostrados.length) {
    falha(`${arquivo}: ${lidos.length} registros; a última listagem de ${saida} mostra ${mostrados.length}`);
  }
}

// Os arquivos pedidos, cada um com a saída com que se compara, ou nenhuma.
function pedidos(argumentos) {
  const lista = [];
  for (let i = 0; i < argumentos.length; i += 1) {
    if (argumentos[i] === '--execucao') {
      if (lista.length === 0 || lista[lista.length - 1].saida || i + 1 >= argumentos.length) {
        return [];
      }
      lista[lista.length - 1].saida = argumentos[i += 1];
    } else {
      lista.push({ arquivo: argumentos[i], saida: undefined });
    }
  }
  return lista;
}

function confere(Funcionario, arquivo, saida) {
  const dados = fs.readFileSync(arquivo);
  if (dados.length % tamanho !== 0) {
    falha(`${arquivo}: ${dados.length} bytes, não um múltiplo de ${tamanho}: ` +
      `há um registro parcial de ${dados.length % tamanho} bytes no fim`);
  }

  let lidos;
  try {
    lidos = valores(le(Funcionario, dados), dados);
  } catch (erro) {
    const motivo = erro instanceof KaitaiStream.ValidationNotEqualError
      ? 'um campo de texto sem o byte zero no fim do campo' : 'a descrição não o lê';
    falha(`${arquivo}: não é um funcionario.dat válido: ${motivo} (${primeiraLinha(erro)})`);
  }
  lidos.forEach((lido, k) => console.log(`registro ${k} no byte ${k * tamanho}:`, json(lido)));
  if (saida) {
    const crus = listados(fs.readFileSync(saida, 'utf8'));
    if (crus.length === 0) {
      falha(`${saida}: não há registros numa listagem`);
    }
    compara(arquivo, lidos, mostradosPorCampo(lidos, crus), saida);
  }
  const comparado = saida ? ` e com a listagem de ${saida}` : '';
  console.log(`ok: ${arquivo}, ${lidos.length} registros, confere com formato/funcionario.ksy${comparado}`);
}

async function main() {
  const lista = pedidos(process.argv.slice(2));
  if (lista.length === 0) {
    falha('uso: node confere.js FUNCIONARIO.DAT [--execucao SAIDA.TXT] [FUNCIONARIO.DAT ...]');
  }
  const Funcionario = await geraLeitor();
  lista.forEach(({ arquivo, saida }) => confere(Funcionario, arquivo, saida));

  // Sobre um registro vazio (textos vazios, números zero), que é válido: o
  // texto mais longo que cabe no primeiro campo de texto é aceito; um
  // registro parcial e esse campo sem byte zero, recusados.
  const [texto] = textos;
  const vazio = Buffer.alloc(tamanho);
  const textoMaximo = Buffer.from(vazio);
  textoMaximo.fill('N', texto.inicio, texto.inicio + texto.largura - 1);
  if (valores(le(Funcionario, textoMaximo), textoMaximo)[0][texto.nome] !== 'N'.repeat(texto.largura - 1)) {
    falha(`a descrição não lê um ${texto.id} de ${texto.largura - 1} bytes, o mais longo que cabe`);
  }
  recusa(Funcionario, Buffer.concat([vazio, vazio.subarray(0, tamanho - 1)]), KaitaiStream.EOFError,
    `um registro parcial de ${tamanho - 1} bytes no fim`);
  const semTerminador = Buffer.from(vazio);
  semTerminador.fill('N', texto.inicio, texto.inicio + texto.largura);
  recusa(Funcionario, semTerminador, KaitaiStream.ValidationNotEqualError,
    `um ${texto.id} de ${texto.largura} bytes sem byte zero`);
}

main().catch((erro) => falha(`confere.js: ${primeiraLinha(erro)}`));
