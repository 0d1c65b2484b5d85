// Confere a descrição Kaitai Struct do formato (funcionario.ksy) contra um
// funcionario.dat real: compila a descrição para JavaScript, lê o arquivo com
// o leitor gerado e compara os seis registros, campo a campo, com os da
// execução; e confere que a descrição recusa um arquivo com um registro
// parcial no fim e um com um campo de texto sem o byte zero final.
//
//   node formato/confere.js FUNCIONARIO.DAT      (depois de npm ci em formato/)
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');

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

function recusa(Funcionario, bytes, Erro, caso) {
  assert.throws(() => le(Funcionario, bytes), Erro, caso);
  console.log(`recusado: ${caso}`);
}

async function main() {
  const [arquivo] = process.argv.slice(2);
  assert.ok(arquivo, 'uso: node confere.js FUNCIONARIO.DAT');
  const Funcionario = await geraLeitor();
  const dados = fs.readFileSync(arquivo);

  const { registros } = le(Funcionario, dados);
  const lidos = registros.map(({ codigo, nome, cpf, dataNascimento, salario }) => ({
    codigo, nome, cpf, dataNascimento, salario,
  }));
  assert.deepEqual(lidos, esperados);
  lidos.forEach((registro, k) => console.log(`registro ${k} no byte ${k * 88}:`, JSON.stringify(registro)));

  // O texto mais longo que cabe (49 bytes de nome) é aceito.
  const nomeMaximo = Buffer.from(dados);
  nomeMaximo.fill('N', 4, 53);
  assert.equal(le(Funcionario, nomeMaximo).registros[0].nome, 'N'.repeat(49));

  recusa(Funcionario, Buffer.concat([dados, dados.subarray(0, 40)]), KaitaiStream.EOFError,
    'um registro parcial de 40 bytes no fim');
  const semTerminador = Buffer.from(dados);
  semTerminador.fill('N', 4, 54);
  recusa(Funcionario, semTerminador, KaitaiStream.ValidationNotEqualError,
    'um nome de 50 bytes sem byte zero');

  console.log(`ok: ${arquivo} confere com formato/funcionario.ksy`);
}

main().catch((erro) => {
  console.error(erro);
  process.exitCode = 1;
});
