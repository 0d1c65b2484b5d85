// A descrição funcionario.ksy compilada pelo compilador do Kaitai Struct,
// nas versões de package-lock.json: o que confere.js e desenha.js usam.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// Um pacote do npm; sem ele instalado, quem o pede fica como pulado
// (código 77).
function pacote(nome) {
  try {
    return require(nome);
  } catch (erro) {
    console.log(`pulado: faltam os pacotes do npm (npm ci --prefix formato): ${erro.message.split('\n')[0]}`);
    return process.exit(77);
  }
}

// Os arquivos que o compilador gera da descrição para a linguagem alvo
// ('javascript', 'graphviz'), por nome.
function compila(alvo) {
  const yaml = pacote('js-yaml');
  const compilador = pacote('kaitai-struct-compiler');
  const descricao = yaml.load(fs.readFileSync(path.join(__dirname, 'funcionario.ksy'), 'utf8'));
  return compilador.compile(alvo, descricao, null, false);
}

// A primeira linha de um erro, para a linha que diz o que falhou.
function primeiraLinha(erro) {
  return String(erro && erro.message ? erro.message : erro).split('\n')[0];
}

module.exports = { pacote, compila, primeiraLinha };
