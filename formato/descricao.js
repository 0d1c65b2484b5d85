// A descrição funcionario.ksy, lida (os campos do registro, com o início e
// a largura de cada um) e compilada pelo compilador do Kaitai Struct, nas
// versões de package-lock.json: o que confere.js e desenha.js usam.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

// Onde estão os pacotes do npm: em build/npm, fora das fontes, onde o
// comando de testes os instala (ou no diretório de PACOTES_DO_FORMATO).
const pacotes = process.env.PACOTES_DO_FORMATO || path.join(__dirname, '..', 'build', 'npm');

// Um pacote do npm; sem ele instalado, quem o pede fica como pulado
// (código 77).
function pacote(nome) {
  try {
    return require(require.resolve(nome, { paths: [pacotes] }));
  } catch (erro) {
    console.log(`pulado: faltam os pacotes do npm em ${pacotes} ` +
      `(bash tests/pacotes_do_formato.sh formato build/npm os instala): ${erro.message.split('\n')[0]}`);
    return process.exit(77);
  }
}

function descricao() {
  const yaml = pacote('js-yaml');
  return yaml.load(fs.readFileSync(path.join(__dirname, 'funcionario.ksy'), 'utf8'));
}

// As larguras dos tipos de número que a descrição pode usar: inteiros de 1,
// 2, 4 e 8 bytes, com sinal (sN) e sem (uN), e IEEE 754 binary32 e binary64.
const numeros = {
  s1: 1, s2: 2, s4: 4, s8: 8, u1: 1, u2: 2, u4: 4, u8: 8, f4: 4, f8: 8,
};

// Os campos de um registro, na ordem: o nome (o da descrição e o do leitor
// gerado, em camelCase), o tipo, o início e a largura.
function campos() {
  let inicio = 0;
  return descricao().types.registro.seq.map((campo) => {
    const largura = campo.size === undefined ? numeros[campo.type] : campo.size;
    if (largura === undefined) {
      throw new Error(`o campo ${campo.id} é do tipo ${campo.type}, que este leitor não conhece ` +
        `(conhece texto, com size, e ${Object.keys(numeros).join(', ')})`);
    }
    const lido = {
      id: campo.id, nome: campo.id.replace(/_(.)/g, (_, letra) => letra.toUpperCase()),
      tipo: campo.type, inicio, largura,
    };
    inicio += largura;
    return lido;
  });
}

// Os arquivos que o compilador gera da descrição para a linguagem alvo
// ('javascript', 'graphviz'), por nome.
function compila(alvo) {
  const compilador = pacote('kaitai-struct-compiler');
  return compilador.compile(alvo, descricao(), null, false);
}

// A primeira linha de um erro, para a linha que diz o que falhou.
function primeiraLinha(erro) {
  return String(erro && erro.message ? erro.message : erro).split('\n')[0];
}

module.exports = { pacote, campos, compila, primeiraLinha };
