// Confere a descrição Kaitai Struct do formato (funcionario.ksy) contra um
// funcionario.dat real: compila a descrição para JavaScript, lê o arquivo com
// o leitor gerado e compara os seis registros, campo a campo, com os da
// execução; e confere, calado, que a descrição recusa um arquivo com um
// registro parcial no fim e um com um campo de texto sem o byte zero final.
// Um arquivo que não confere termina com uma linha que diz o quê, e o
// código 1.
//
//   node formato/confere.js FUNCIONARIO.DAT      (depois de npm ci em formato/)
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const util = require('node:util');

// Sem os pacotes instalados, o teste fica como pulado (código 77).
let yaml;
let compilador;
let KaitaiStream;
try {
  yaml = require('js-yaml');
  compilador = require('kaitai-struct-compiler');
  KaitaiStream = require('kaitai-struct/KaitaiStream');
} catch (erro) {
  console.log(`pulado: faltam os pacotes do npm (npm ci --prefix formato): ${erro.message.split('\n')[0]}`);
  process.exit(77);
}

// Os registros que a execução deixa no arquivo, em ordem.
const esperados = [
  { codigo: 1, nome: 'Lia', cpf: '000.000.000-00', dataNascimento: '01/01/1980', salario: 3000 },
  { codigo: 2, nome: 'Tobias', cpf: '111.111.111-11', dataNascimento: '01/01/1990', salario: 500 },
  { codigo: 3, nome: 'Mônica', cpf: '222.222.222-22', dataNascimento: '02/02/1980', salario: 1000 },
  { codigo: 7, nome: 'Graziela', cpf: '777.777.777-77', dataNascimento: '07/07/1990', salario: 5000 },
  { codigo: 5, nome: 'Helena', cpf: '444.444.444-44', dataNascimento: '04/04/1980', salario: 900 },
  { codigo: 6, nome: 'Paula', cpf: '666.666.666-66', dataNascimento: '06/06/1980', salario: 2500 },
];

// O leitor que o compilador gera, carregado como um módulo.
async function geraLeitor() {
  const descricao = yaml.load(fs.readFileSync(path.join(__dirname, 'funcionario.ksy'), 'utf8'));
  const gerados = await compilador.compile('javascript', descricao, null, false);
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

function primeiraLinha(erro) {
  return String(erro && erro.message ? erro.message : erro).split('\n')[0];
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

async function main() {
  const [arquivo] = process.argv.slice(2);
  if (!arquivo) {
    falha('uso: node confere.js FUNCIONARIO.DAT');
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
  lidos.forEach((registro, k) => {
    if (!util.isDeepStrictEqual(registro, esperados[k])) {
      falha(`${arquivo}: o registro ${k} (byte ${k * 88}) é ${JSON.stringify(registro)}, ` +
        `o da execução é ${JSON.stringify(esperados[k])}`);
    }
    console.log(`registro ${k} no byte ${k * 88}:`, JSON.stringify(registro));
  });
  if (lidos.length !== esperados.length) {
    falha(`${arquivo}: ${lidos.length} registros, a execução deixa ${esperados.length}`);
  }

  // O texto mais longo que cabe (49 bytes de nome) é aceito.
  const nomeMaximo = Buffer.from(dados);
  nomeMaximo.fill('N', 4, 53);
  if (le(Funcionario, nomeMaximo).registros[0].nome !== 'N'.repeat(49)) {
    falha('a descrição não lê um nome de 49 bytes, o mais longo que cabe');
  }
  recusa(Funcionario, Buffer.concat([dados, dados.subarray(0, 40)]), KaitaiStream.EOFError,
    'um registro parcial de 40 bytes no fim');
  const semTerminador = Buffer.from(dados);
  semTerminador.fill('N', 4, 54);
  recusa(Funcionario, semTerminador, KaitaiStream.ValidationNotEqualError,
    'um nome de 50 bytes sem byte zero');

  console.log(`ok: ${arquivo} confere com formato/funcionario.ksy`);
}

main().catch((erro) => falha(`confere.js: ${primeiraLinha(erro)}`));
