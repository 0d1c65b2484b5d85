// Confere um funcionario.dat com a descrição Kaitai Struct do formato
// (funcionario.ksy): compila a descrição para JavaScript, lê o arquivo com o
// leitor gerado, de qualquer número de registros, e lista cada um. Com
// --execucao SAIDA.TXT, compara também os registros, campo a campo, com os
// que o programa mostrou na última listagem dessa saída, lidos por ele
// mesmo: dois leitores independentes dos mesmos bytes. E confere, calado,
// que a descrição aceita o nome mais longo que cabe e recusa um registro
// parcial no fim e um campo de texto sem o byte zero final. Um arquivo que
// não confere termina com uma linha que diz o quê, e o código 1.
//
//   node formato/confere.js FUNCIONARIO.DAT [--execucao SAIDA.TXT]
//                                            (depois de npm ci em formato/)
'use strict';

const fs = require('node:fs');
const util = require('node:util');
const { pacote, compila, primeiraLinha } = require('./descricao');

const KaitaiStream = pacote('kaitai-struct/KaitaiStream');

// Os registros da última listagem de uma saída do programa, como ele os
// mostrou: os textos como estão, o código e o salário como números.
function listados(saida) {
  const listagem = saida.split('Lendo funcionários do arquivo...').pop();
  const bloco = new RegExp('Funcionario de código (-?\\d+)\nNome: (.*)\nCPF: (.*)\n' +
    'Data de Nascimento: (.*)\nSalário: (.*)\n', 'g');
  return [...listagem.matchAll(bloco)].map(([, codigo, nome, cpf, dataNascimento, salario]) => ({
    codigo: Number(codigo), nome, cpf, dataNascimento, salario: Number(salario),
  }));
}

// O registro lido é o mostrado? O salário foi mostrado com duas casas.
function mesmoRegistro(lido, mostrado) {
  const { salario, ...textos } = lido;
  const { salario: salarioMostrado, ...textosMostrados } = mostrado;
  return util.isDeepStrictEqual(textos, textosMostrados) &&
    Math.abs(salario - salarioMostrado) <= 0.005 + 1e-9 * Math.abs(salario);
}

// O leitor que o compilador gera, carregado como um módulo.
async function geraLeitor() {
  const gerados = await compila('javascript');
  const modulo = { exports: {} };
  new Function('module', 'exports', 'require', gerados['Funcionario.js'])(modulo, modulo.exports, require);
  return modulo.exports.Funcionario;
}

function le(Funcionario, bytes) {
  return new Funcionario(new KaitaiStream(bytes));
}

// Termina com uma linha que diz o que está errado, e o código 1.
function falha(texto) {
  console.error(texto);
  process.exit(1);
}

// A descrição recusa o que o formato não aceita; calada, se recusa.
function recusa(Funcionario, bytes, Erro, caso) {
  try {
    le(Funcionario, bytes);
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
      falha(`${arquivo}: o registro ${k} (byte ${k * 88}) é ${JSON.stringify(registro)}; ` +
        `${saida} mostra ${JSON.stringify(mostrados[k])}`);
    }
  });
  if (lidos.length !== mostrados.length) {
    falha(`${arquivo}: ${lidos.length} registros; a última listagem de ${saida} mostra ${mostrados.length}`);
  }
}

async function main() {
  const argumentos = process.argv.slice(2);
  const [arquivo] = argumentos;
  const saida = argumentos[1] === '--execucao' ? argumentos[2] : undefined;
  if (!arquivo || argumentos.length !== (saida ? 3 : 1)) {
    falha('uso: node confere.js FUNCIONARIO.DAT [--execucao SAIDA.TXT]');
  }
  const Funcionario = await geraLeitor();
  const dados = fs.readFileSync(arquivo);
  if (dados.length % 88 !== 0) {
    falha(`${arquivo}: ${dados.length} bytes, não um múltiplo de 88: ` +
      `há um registro parcial de ${dados.length % 88} bytes no fim`);
  }

  let registros;
  try {
    ({ registros } = le(Funcionario, dados));
  } catch (erro) {
    const motivo = erro instanceof KaitaiStream.ValidationNotEqualError
      ? 'um campo de texto sem o byte zero no fim do campo' : 'a descrição não o lê';
    falha(`${arquivo}: não é um funcionario.dat válido: ${motivo} (${primeiraLinha(erro)})`);
  }
  const lidos = registros.map(({ codigo, nome, cpf, dataNascimento, salario }) => ({
    codigo, nome, cpf, dataNascimento, salario,
  }));
  lidos.forEach((registro, k) => console.log(`registro ${k} no byte ${k * 88}:`, JSON.stringify(registro)));
  if (saida) {
    const mostrados = listados(fs.readFileSync(saida, 'utf8'));
    if (mostrados.length === 0) {
      falha(`${saida}: não há registros numa listagem`);
    }
    compara(arquivo, lidos, mostrados, saida);
  }

  // Sobre um registro vazio (textos vazios, números zero), que é válido: o
  // texto mais longo que cabe (49 bytes de nome) é aceito; um registro
  // parcial e um nome sem byte zero, recusados.
  const vazio = Buffer.alloc(88);
  const nomeMaximo = Buffer.from(vazio);
  nomeMaximo.fill('N', 4, 53);
  if (le(Funcionario, nomeMaximo).registros[0].nome !== 'N'.repeat(49)) {
    falha('a descrição não lê um nome de 49 bytes, o mais longo que cabe');
  }
  recusa(Funcionario, Buffer.concat([vazio, vazio.subarray(0, 40)]), KaitaiStream.EOFError,
    'um registro parcial de 40 bytes no fim');
  const semTerminador = Buffer.from(vazio);
  semTerminador.fill('N', 4, 54);
  recusa(Funcionario, semTerminador, KaitaiStream.ValidationNotEqualError,
    'um nome de 50 bytes sem byte zero');

  const comparado = saida ? ` e com a listagem de ${saida}` : '';
  console.log(`ok: ${arquivo}, ${lidos.length} registros, confere com formato/funcionario.ksy${comparado}`);
}

main().catch((erro) => falha(`confere.js: ${primeiraLinha(erro)}`));
