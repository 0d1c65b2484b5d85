// Escreve na saída padrão o diagrama do registro em Graphviz (a linguagem
// do dot), feito de funcionario.ksy pelo compilador do Kaitai Struct, como a
// galeria de formatos do Kaitai os mostra. scripts/desenha_formato.sh o
// passa ao dot para fazer funcionario.svg.
//
//   node formato/desenha.js
//       (com os pacotes do npm em build/npm: tests/pacotes_do_formato.sh)
'use strict';

const { compila, primeiraLinha } = require('./descricao');

compila('graphviz')
  .then((gerados) => process.stdout.write(gerados['funcionario.dot']))
  .catch((erro) => {
    console.error(`desenha.js: ${primeiraLinha(erro)}`);
    process.exit(1);
  });
