/* A mesma execução do programa, escrita em C simples com stdio: a régua do
 * custo de uma execução (bench/execucao.sh). Grava e lê cada campo com a
 * memória do processador, campo a campo; nesta máquina (x86-64,
 * little-endian) é a mesma imagem de 88 bytes que o programa grava. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* On x86-64 the members start at 0, 4, 54, 69 and 80; 80 is already a multiple of 8, so the double
   needs no padding and the struct takes 88 bytes in memory too. */
struct registro {
    int codigo;
    char nome[50];
    char cpf[15];
    char data_nascimento[11];
    double salario;
};

static void grava(FILE* f, int codigo, const char* nome, const char* cpf, const char* data,
                  double salario) {
    /* Zeroed memory matters because each text field is written at its full width: "Lia" fills 3 of
       50 bytes and the other 47 reach the file as zeros. */
    struct registro* r = calloc(1, sizeof *r);
    r->codigo = codigo;
    strcpy(r->nome, nome);
    strcpy(r->cpf, cpf);
    strcpy(r->data_nascimento, data);
    r->salario = salario;
    fwrite(&r->codigo, 4, 1, f);
    fwrite(r->nome, 1, 50, f);
    fwrite(r->cpf, 1, 15, f);
    fwrite(r->data_nascimento, 1, 11, f);
    fwrite(&r->salario, 8, 1, f);
    free(r);
}

static int mostra(FILE* f) {
    struct registro* r = malloc(sizeof *r);
    /* The reads follow the order of grava, and the first short one stops the chain, so at end of
       file nothing is printed and lista gets the 0 that ends its loop. */
    if (fread(&r->codigo, 4, 1, f) != 1 || fread(r->nome, 1, 50, f) != 50 ||
        fread(r->cpf, 1, 15, f) != 15 || fread(r->data_nascimento, 1, 11, f) != 11 ||
        fread(&r->salario, 8, 1, f) != 1) {
        free(r);
        return 0;
    }
    printf("**********************************************");
    printf("\nFuncionario de código %d", r->codigo);
    /* The precision stops printf at the field's width, even if its bytes hold no terminating zero. */
    printf("\nNome: %.*s", 50, r->nome);
    printf("\nCPF: %.*s", 15, r->cpf);
    printf("\nData de Nascimento: %.*s", 11, r->data_nascimento);
    printf("\nSalário: %4.2f", r->salario);
    printf("\n**********************************************");
    free(r);
    return 1;
}

static void lista(FILE* f) {
    printf("\n\nLendo funcionários do arquivo...\n\n");
    rewind(f);
    while (mostra(f)) {
    }
}

int main(void) {
    FILE* f = fopen("funcionario.dat", "w+b");
    if (f == NULL) {
        puts("Erro ao abrir arquivo");
        return 1;
    }
    printf("Inserindo 5 funcionários no arquivo...");
    grava(f, 1, "Lia", "000.000.000-00", "01/01/1980", 3000.0);
    grava(f, 2, "Tobias", "111.111.111-11", "01/01/1990", 500.0);
    grava(f, 3, "Mônica", "222.222.222-22", "02/02/1980", 1000.0);
    grava(f, 4, "Rodrigo", "333.333.333-33", "03/03/1990", 1500.0);
    grava(f, 5, "Helena", "444.444.444-44", "04/04/1980", 900.0);
    lista(f);
    printf("\n\nLendo segundo funcionário do arquivo...\n\n");
    /* Record k, counted from zero, starts at 88 * k: 88 is the second, 264 the fourth, and 440 the
       end after five. */
    fseek(f, 88, SEEK_SET);
    mostra(f);
    printf("\n\nAdicionando funcionário no final do arquivo...\n\n");
    fseek(f, 440, SEEK_SET);
    grava(f, 6, "Paula", "666.666.666-66", "06/06/1980", 2500.0);
    /* C requires a reposition between writing and reading the same update stream; this one also
       returns to the record just written. */
    fseek(f, 440, SEEK_SET);
    mostra(f);
    printf("\n\nSobrescrevendo quarto funcionário do arquivo...\n\n");
    fseek(f, 264, SEEK_SET);
    grava(f, 7, "Graziela", "777.777.777-77", "07/07/1990", 5000.0);
    fseek(f, 264, SEEK_SET);
    mostra(f);
    lista(f);
    fclose(f);
    return 0;
}
