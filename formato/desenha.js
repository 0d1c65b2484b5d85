// Escreve na saída padrão o diagrama do registro em Graphviz (a linguagem
// do dot), feito de funcionario.ksy pelo compilador do Kaitai Struct, como a
// galeria de formatos do Kaitai os mostra. scripts/desenha_formato.sh o
// passa ao dot para fazer funcionario.svg.
//
//   node formato/desenha.js        (depois de npm ci em formato/)
'use strict';

const fs = require('node:fs');
const path = require('node:path');

let yaml;
let compilador;
try {
  yaml = require('js-yaml');
  compilador = require('kaitai-struct-compiler');
} catch (erro) {
  console.log(`pulado: faltam os pacotes do npm (npm ci --prefix formato): ${erro.message.split('\n')[0]}`);
  process.exit(77);
}

async function main() {
  const descricao = yaml.load(fs.readFileSync(path.join(__dirname, 'funcionario.ksy'), 'utf8'));
  const gerados = await compilador.compile('graphviz', descricao, null, false);
  process.stdout.write(gerados['funcionario.dot']);
}

main().catch((erro) => {
  console.error(`desenha.js: ${String(erro && erro.message ? erro.message : erro).split('\n')[0]}`);
  process.exit(1);
});
