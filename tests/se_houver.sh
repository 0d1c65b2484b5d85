#!/usr/bin/env bash
# Roda um teste que precisa de um programa que pode faltar nesta máquina:
# com PROGRAMA vazio, sai com 77 (pulado) dizendo o que falta.
#
# Uso: se_houver.sh PROGRAMA O_QUE_FALTA [ARGUMENTOS...]
programa=$1 falta=$2
shift 2
[ -n "$programa" ] || { echo "pulado: falta $falta"; exit 77; }
exec "$programa" "$@"
