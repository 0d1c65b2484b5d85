// Outro programa que não para, ao lado das execuções, por SEGUNDOS (ou até
// ser morto), sem pausa alguma entre uma volta e a seguinte; com PRONTO,
// depois da primeira volta cria esse arquivo, para quem espera que ele
// esteja em curso:
//
//   agitado ofd ARQUIVO SEGUNDOS [PRONTO]    toma e solta a trava OFD de
//                                            registro do arquivo inteiro
//                                            (F_OFD_SETLK)
//   agitado posix ARQUIVO SEGUNDOS [PRONTO]  o mesmo com a trava de registro
//                                            clássica (F_SETLK), a de lockf(3)
//   agitado cria ARQUIVO SEGUNDOS [PRONTO]   cria o nome, exclusivo, e o
//                                            apaga, sem escrever nele: quem
//                                            escreve sem travar mistura o que
//                                            escreve aos registros de uma
//                                            execução que abriu o seu
//                                            arquivo, e isso nenhuma trava
//                                            impede
//
// Cada volta é um instante em que a trava parece livre, ou o nome vazio, e
// logo não é mais: a execução tem de esperar, ou olhar de novo, e nunca
// desistir por isso.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void trava(int descritor, int comando, short tipo) {
    struct flock inteiro {};
    inteiro.l_type = tipo;
    inteiro.l_whence = SEEK_SET;
    fcntl(descritor, comando, &inteiro);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fputs("uso: agitado ofd|posix|cria ARQUIVO SEGUNDOS [PRONTO]\n", stderr);
        return 2;
    }
    const char* const modo = argv[1];
    const char* const nome = argv[2];
    const auto fim = std::chrono::steady_clock::now() +
                     std::chrono::duration<double>(std::strtod(argv[3], nullptr));
    const bool cria = std::strcmp(modo, "cria") == 0;
    const int comando = std::strcmp(modo, "ofd") == 0 ? F_OFD_SETLK : F_SETLK;
    const int descritor = cria ? -1 : open(nome, O_RDWR | O_CLOEXEC);
    if (!cria && descritor == -1) {
        std::perror(nome);
        return 2;
    }
    const char* pronto = argc == 5 ? argv[4] : nullptr;
    while (std::chrono::steady_clock::now() < fim) {
        if (cria) {
            const int criado = open(nome, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (criado != -1) {
                unlink(nome);
                close(criado);
            }
        } else {
            trava(descritor, comando, F_WRLCK);
            trava(descritor, comando, F_UNLCK);
        }
        if (pronto != nullptr) {
            close(open(pronto, O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
            pronto = nullptr;
        }
    }
    return 0;
}
