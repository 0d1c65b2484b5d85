// Um sistema de arquivos FUSE, na memória, com as travas de um sistema de
// arquivos de rede (NFS, SMB): flock é uma trava de registro do arquivo
// inteiro, na mesma tabela das de fcntl, e as travas se distinguem só pelo
// dono que o núcleo passa. Um flock de um programa impede então o lockf de
// outro, e as duas travas de um mesmo programa podem se impedir. Fechar ou
// sincronizar um dos arquivos escolhidos acusa ENOSPC, como um servidor que
// só no fim diz que a cota acabou; abrir um dos escolhidos como ocupados
// responde EAGAIN (outro cliente o tem, como com um lease) durante os
// primeiros MS milissegundos depois da primeira tentativa, e cada tentativa
// é contada no erro padrão.
//
// Uso: modelo_de_rede PONTO_DE_MONTAGEM [ARQUIVO_CHEIO | ocupado=ARQUIVO:MS]...
// Um diretório só, sem subdiretórios; roda até ser desmontado.
#define FUSE_USE_VERSION 34
#include <fuse_lowlevel.h>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <set>
#include <string>

namespace {

// A node outlives its names: nothing in this code erases it from nos, so a file whose ligacoes has
// fallen to 0 still serves whoever holds it open. modo keeps S_IFREG in it, since that is how the
// kernel tells a regular file.
struct No {
    std::string dados;
    mode_t modo = S_IFREG | 0644;
    unsigned ligacoes = 1;
    bool cheio = false;
};

// dono decides who conflicts with whom and aberto decides what op_release drops. Both are needed
// because locks taken through one open file may carry different owners.
struct Trava {
    std::uint64_t dono;
    std::uint64_t aberto;  // o fi->fh por onde veio
    bool escrita;
    off_t inicio;
    off_t fim;  // inclusive
};

// A lock request still without a reply, which keeps its caller asleep. It must be answered exactly
// once, by atende_pendentes with 0 or by interrompido with EINTR, and leave the list at that
// moment.
struct Pendente {
    fuse_req_t pedido;
    fuse_ino_t no;
    Trava trava;
};

// These globals have no mutex because fuse_session_loop handles one request at a time; a
// multithreaded loop would need one around every operation.
std::map<fuse_ino_t, No> nos;
std::map<std::string, fuse_ino_t> nomes;
std::map<fuse_ino_t, std::list<Trava>> travas;
std::list<Pendente> pendentes;
std::set<std::string> cheios;

struct Ocupado {
    long milissegundos;
    bool comecou;
    timespec inicio;
    unsigned tentativas;
};
std::map<std::string, Ocupado> ocupados;

// The nanosecond difference may be negative and still adds up: from 5 s 900,000,000 ns to 7 s
// 100,000,000 ns gives 2000 - 800 = 1200. The monotonic clock keeps changes of the system time out
// of the count.
long milissegundos_desde(const timespec& inicio) {
    timespec agora{};
    clock_gettime(CLOCK_MONOTONIC, &agora);
    return (agora.tv_sec - inicio.tv_sec) * 1000 + (agora.tv_nsec - inicio.tv_nsec) / 1'000'000;
}

// A abertura do nó, se ele é de um nome ocupado, ainda deve dizer EAGAIN?
bool ainda_ocupado(fuse_ino_t no) {
    // The name is resolved again on each call, so after a rename the busy state stays with the
    // name and does not follow the node.
    for (auto& par : ocupados) {
        const std::string& nome = par.first;
        Ocupado& ocupado = par.second;
        const auto achado = nomes.find(nome);
        if (achado == nomes.end() || achado->second != no) {
            continue;
        }
        if (!ocupado.comecou) {
            ocupado.comecou = true;
            clock_gettime(CLOCK_MONOTONIC, &ocupado.inicio);
        }
        // Asking has effects: the first call starts the clock and each call counts, including the
        // one that finally succeeds. With 500 ms, an attempt at 0 ms is refused and one at 600 ms
        // passes; with 0 ms the very first passes, since 0 < 0 is false.
        ++ocupado.tentativas;
        std::fprintf(stderr, "abertura de %s: tentativa %u\n", nome.c_str(), ocupado.tentativas);
        return milissegundos_desde(ocupado.inicio) < ocupado.milissegundos;
    }
    return false;
}
// Number 1 is FUSE_ROOT_ID, so files start at 2. Numbers are not reused, so a file recreated under
// an old name gets its own data and its own locks.
fuse_ino_t proximo = 2;
std::uint64_t proximo_aberto = 1;

// The number must be the root or a key of nos, because nos.at throws otherwise. Files belong to
// the user running this server, and under default_permissions the kernel checks access against
// that owner and st_mode.
struct stat estado_de(fuse_ino_t no) {
    struct stat estado {};
    estado.st_ino = no;
    estado.st_uid = getuid();
    estado.st_gid = getgid();
    if (no == FUSE_ROOT_ID) {
        estado.st_mode = S_IFDIR | 0777;
        estado.st_nlink = 2;
    } else {
        const No& n = nos.at(no);
        estado.st_mode = n.modo;
        estado.st_nlink = n.ligacoes;
        estado.st_size = static_cast<off_t>(n.dados.size());
    }
    return estado;
}

void responde_entrada(fuse_req_t pedido, fuse_ino_t no) {
    // The zeroed structure also leaves the entry and attribute timeouts at 0, so the kernel asks
    // again instead of relying on a name or size that may have changed.
    fuse_entry_param entrada{};
    entrada.ino = no;
    entrada.attr = estado_de(no);
    fuse_reply_entry(pedido, &entrada);
}

// Both ends are inclusive, so the overlap test uses <=. A write lock on 0..99 and a request for
// 100..199 do not conflict, because 100 <= 99 is false; two read locks never do, nor do two locks
// of one owner.
bool conflita(const Trava& existente, const Trava& pedida) {
    return existente.dono != pedida.dono && (existente.escrita || pedida.escrita) &&
           existente.inicio <= pedida.fim && pedida.inicio <= existente.fim;
}

// The pointer leads into the node's list and holds only until that lock is removed. A node without
// locks gets an empty list here.
const Trava* conflito(fuse_ino_t no, const Trava& pedida) {
    const auto& lista = travas[no];
    const auto achada = std::find_if(lista.begin(), lista.end(),
                                     [&](const Trava& trava) { return conflita(trava, pedida); });
    return achada == lista.end() ? nullptr : &*achada;
}

// As travas do mesmo dono no intervalo dão lugar à nova (ou somem, se ela é
// um desbloqueio), como nas travas de registro.
void poe(fuse_ino_t no, const Trava& trava, bool soltar) {
    auto& lista = travas[no];
    lista.remove_if([&](const Trava& t) {
        return t.dono == trava.dono && t.inicio <= trava.fim && trava.inicio <= t.fim;
    });
    if (!soltar) {
        lista.push_back(trava);
    }
}

// The search restarts after each grant, because the lock just given may block the other waiters.
// With two writers waiting for the whole file, the first gets it and the second now conflicts and
// stays. A waiter that is compatible may pass an earlier one that is still blocked.
void atende_pendentes() {
    for (;;) {
        const auto livre = std::find_if(pendentes.begin(), pendentes.end(), [](const Pendente& p) {
            return conflito(p.no, p.trava) == nullptr;
        });
        if (livre == pendentes.end()) {
            return;
        }
        poe(livre->no, livre->trava, false);
        fuse_reply_err(livre->pedido, 0);
        pendentes.erase(livre);
    }
}

// The waiters are tried after the removal, since closing a file can free a lock just as an
// explicit unlock does.
void solta_de(fuse_ino_t no, bool (*deve)(const Trava&, std::uint64_t), std::uint64_t chave) {
    travas[no].remove_if([&](const Trava& t) { return deve(t, chave); });
    atende_pendentes();
}

void interrompido(fuse_req_t pedido, void* /*dados*/) {
    const auto achado = std::find_if(pendentes.begin(), pendentes.end(),
                                     [&](const Pendente& p) { return p.pedido == pedido; });
    // A request no longer in the list has already been answered, and a request may not be answered
    // twice.
    if (achado != pendentes.end()) {
        pendentes.erase(achado);
        fuse_reply_err(pedido, EINTR);
    }
}

void pede_trava(fuse_req_t pedido, fuse_ino_t no, const Trava& trava, bool soltar, bool esperar) {
    if (soltar) {
        poe(no, trava, true);
        atende_pendentes();
        fuse_reply_err(pedido, 0);
    } else if (conflito(no, trava) == nullptr) {
        poe(no, trava, false);
        fuse_reply_err(pedido, 0);
    } else if (!esperar) {
        fuse_reply_err(pedido, EAGAIN);
    } else {
        // The request enters the list before the callback is registered: if the interruption has
        // already arrived, libfuse calls interrompido inside the registration, and it must find
        // the request there to answer EINTR.
        pendentes.push_back({pedido, no, trava});
        fuse_req_interrupt_func(pedido, interrompido, nullptr);
    }
}

void op_lookup(fuse_req_t pedido, fuse_ino_t pai, const char* nome) {
    const auto achado = nomes.find(nome);
    if (pai != FUSE_ROOT_ID || achado == nomes.end()) {
        fuse_reply_err(pedido, ENOENT);
        return;
    }
    responde_entrada(pedido, achado->second);
}

void op_getattr(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* /*aberto*/) {
    const struct stat estado = estado_de(no);
    fuse_reply_attr(pedido, &estado, 0);
}

void op_setattr(fuse_req_t pedido, fuse_ino_t no, struct stat* novo, int quais,
                fuse_file_info* aberto) {
    if (no == FUSE_ROOT_ID) {
        fuse_reply_err(pedido, EPERM);
        return;
    }
    No& n = nos.at(no);
    // resize cuts or fills with zeros: 5 bytes set to 8 gain three zero bytes.
    if ((quais & FUSE_SET_ATTR_SIZE) != 0) {
        n.dados.resize(static_cast<std::size_t>(novo->st_size));
    }
    if ((quais & FUSE_SET_ATTR_MODE) != 0) {
        n.modo = S_IFREG | (novo->st_mode & 07777);
    }
    op_getattr(pedido, no, aberto);
}

// The caller makes sure the name is free. cheio is settled here from the name at creation and then
// belongs to the node, so it survives a rename, unlike the busy state.
fuse_ino_t novo_no(const char* nome) {
    const fuse_ino_t no = proximo++;
    nos[no].cheio = cheios.count(nome) != 0;
    nomes[nome] = no;
    return no;
}

void op_create(fuse_req_t pedido, fuse_ino_t pai, const char* nome, mode_t modo,
               fuse_file_info* aberto) {
    if (pai != FUSE_ROOT_ID) {
        fuse_reply_err(pedido, ENOENT);
        return;
    }
    const auto achado = nomes.find(nome);
    const fuse_ino_t no = achado != nomes.end() ? achado->second : novo_no(nome);
    // achado still equals end() after novo_no has inserted the name, because inserting in a
    // std::map invalidates no iterator. The requested mode thus applies only to a new node, and an
    // existing one keeps its own.
    if (achado == nomes.end()) {
        nos[no].modo = S_IFREG | (modo & 07777);
    }
    if ((aberto->flags & O_TRUNC) != 0) {
        nos[no].dados.clear();
    }
    aberto->fh = proximo_aberto++;
    // direct_io bypasses the page cache, so reads and writes reach op_read and op_write directly
    // and programs see each other's data at once.
    aberto->direct_io = 1;
    fuse_entry_param entrada{};
    entrada.ino = no;
    entrada.attr = estado_de(no);
    fuse_reply_create(pedido, &entrada, aberto);
}

void op_mknod(fuse_req_t pedido, fuse_ino_t pai, const char* nome, mode_t modo,
              dev_t /*dispositivo*/) {
    if (pai != FUSE_ROOT_ID || !S_ISREG(modo) || nomes.count(nome) != 0) {
        // The order of the tests picks the error: another parent gives ENOENT, then a regular file
        // whose name is taken gives EEXIST, and any other type gives EPERM.
        fuse_reply_err(pedido, pai != FUSE_ROOT_ID ? ENOENT : S_ISREG(modo) ? EEXIST : EPERM);
        return;
    }
    const fuse_ino_t no = novo_no(nome);
    nos[no].modo = S_IFREG | (modo & 07777);
    responde_entrada(pedido, no);
}

void op_open(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto) {
    // The refusal comes before the truncation, so an open answered with EAGAIN leaves the contents
    // intact.
    if (ainda_ocupado(no)) {
        fuse_reply_err(pedido, EAGAIN);
        return;
    }
    if ((aberto->flags & O_TRUNC) != 0) {
        nos.at(no).dados.clear();
    }
    aberto->fh = proximo_aberto++;
    aberto->direct_io = 1;
    fuse_reply_open(pedido, aberto);
}

void op_read(fuse_req_t pedido, fuse_ino_t no, std::size_t tamanho, off_t posicao,
             fuse_file_info* /*aberto*/) {
    const std::string& dados = nos.at(no).dados;
    // Clamping the start keeps the subtraction below from wrapping. With 10 bytes, a read at 8
    // returns 2 and a read at 20 returns 0, which means end of file.
    const auto inicio = std::min(static_cast<std::size_t>(posicao), dados.size());
    fuse_reply_buf(pedido, dados.data() + inicio, std::min(tamanho, dados.size() - inicio));
}

void op_write(fuse_req_t pedido, fuse_ino_t no, const char* buffer, std::size_t tamanho,
              off_t posicao, fuse_file_info* /*aberto*/) {
    std::string& dados = nos.at(no).dados;
    const auto inicio = static_cast<std::size_t>(posicao);
    // The string grows first because replace throws if the start lies past the end. Writing 4
    // bytes at 12 into a 10-byte file makes it 16, with bytes 10 and 11 zero.
    if (dados.size() < inicio + tamanho) {
        dados.resize(inicio + tamanho);
    }
    dados.replace(inicio, tamanho, buffer, tamanho);
    fuse_reply_write(pedido, tamanho);
}

// Ao fechar, o núcleo pede que saiam as travas de registro do dono (o
// processo); ao soltar o arquivo aberto, as de flock, cujo dono é ele.
void op_flush(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto) {
    // The locks go even when the answer is ENOSPC, so a failed close does not leave other programs
    // waiting.
    solta_de(
        no, [](const Trava& t, std::uint64_t dono) { return t.dono == dono; }, aberto->lock_owner);
    fuse_reply_err(pedido, nos.at(no).cheio ? ENOSPC : 0);
}

void op_release(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto) {
    // Selecting by fh removes whatever was locked through this open file, whichever owner the lock
    // carries.
    solta_de(
        no, [](const Trava& t, std::uint64_t fh) { return t.aberto == fh; }, aberto->fh);
    fuse_reply_err(pedido, 0);
}

void op_fsync(fuse_req_t pedido, fuse_ino_t no, int /*so_dados*/, fuse_file_info* /*aberto*/) {
    fuse_reply_err(pedido, nos.at(no).cheio ? ENOSPC : 0);
}

void op_unlink(fuse_req_t pedido, fuse_ino_t pai, const char* nome) {
    const auto achado = nomes.find(nome);
    if (pai != FUSE_ROOT_ID || achado == nomes.end()) {
        fuse_reply_err(pedido, ENOENT);
        return;
    }
    // Only the name goes; the node and its locks remain for those who have it open.
    --nos.at(achado->second).ligacoes;
    nomes.erase(achado);
    fuse_reply_err(pedido, 0);
}

void op_rename(fuse_req_t pedido, fuse_ino_t pai, const char* nome, fuse_ino_t novo_pai,
               const char* novo_nome, unsigned int /*opcoes*/) {
    const auto achado = nomes.find(nome);
    if (pai != FUSE_ROOT_ID || novo_pai != FUSE_ROOT_ID || achado == nomes.end()) {
        fuse_reply_err(pedido, ENOENT);
        return;
    }
    const fuse_ino_t no = achado->second;
    // The old name leaves before the new one is looked up, so renaming a file to itself finds
    // nothing to replace and ligacoes stays 1.
    nomes.erase(achado);
    const auto antigo = nomes.find(novo_nome);
    if (antigo != nomes.end()) {
        --nos.at(antigo->second).ligacoes;
    }
    nomes[novo_nome] = no;
    fuse_reply_err(pedido, 0);
}

void op_readdir(fuse_req_t pedido, fuse_ino_t /*no*/, std::size_t tamanho, off_t posicao,
                fuse_file_info* /*aberto*/) {
    std::string buffer(tamanho, '\0');
    std::size_t usado = 0;
    off_t indice = 0;
    for (const auto& [nome, no] : nomes) {
        // Each entry carries its 1-based position, which the kernel hands back to continue. With
        // three names, posicao 2 skips two and returns the third; posicao 3 returns an empty
        // buffer, the end of the directory.
        if (++indice <= posicao) {
            continue;
        }
        const struct stat estado = estado_de(no);
        const std::size_t entrada = fuse_add_direntry(pedido, &buffer[usado], tamanho - usado,
                                                      nome.c_str(), &estado, indice);
        // fuse_add_direntry returns the size it needs and writes nothing if that does not fit, so
        // the entry is left for the next call.
        if (entrada > tamanho - usado) {
            break;
        }
        usado += entrada;
    }
    fuse_reply_buf(pedido, buffer.data(), usado);
}

Trava trava_de(const struct flock& pedida, const fuse_file_info* aberto) {
    // A length of 0 means up to the end of the file, however it grows. Otherwise start 100 and
    // length 50 end at 149.
    const off_t fim = pedida.l_len == 0 ? INT64_MAX : pedida.l_start + pedida.l_len - 1;
    return {aberto->lock_owner, aberto->fh, pedida.l_type == F_WRLCK, pedida.l_start, fim};
}

void op_getlk(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto, struct flock* pedida) {
    const Trava* outra = conflito(no, trava_de(*pedida, aberto));
    if (outra == nullptr) {
        pedida->l_type = F_UNLCK;
    } else {
        pedida->l_type = outra->escrita ? F_WRLCK : F_RDLCK;
        pedida->l_start = outra->inicio;
        // The inverse of trava_de: 100..149 gives back 50, and INT64_MAX gives back 0.
        pedida->l_len = outra->fim == INT64_MAX ? 0 : outra->fim - outra->inicio + 1;
        pedida->l_pid = 0;
    }
    fuse_reply_lock(pedido, pedida);
}

void op_setlk(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto, struct flock* pedida,
              int esperar) {
    pede_trava(pedido, no, trava_de(*pedida, aberto), pedida->l_type == F_UNLCK, esperar != 0);
}

// flock vira uma trava de registro do arquivo inteiro, do dono que o núcleo
// passa (o arquivo aberto).
void op_flock(fuse_req_t pedido, fuse_ino_t no, fuse_file_info* aberto, int operacao) {
    const bool soltar = (operacao & LOCK_UN) != 0;
    const Trava trava{aberto->lock_owner, aberto->fh, (operacao & LOCK_EX) != 0, 0, INT64_MAX};
    pede_trava(pedido, no, trava, soltar, (operacao & LOCK_NB) == 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "uso: modelo_de_rede PONTO_DE_MONTAGEM [ARQUIVO_CHEIO | ocupado=ARQUIVO:MS]...\n");
        return 2;
    }
    const std::string ocupado = "ocupado=";
    for (int i = 2; i < argc; ++i) {
        const std::string argumento = argv[i];
        // The last colon separates the time, so the name may contain colons: ocupado=a:b:500 gives
        // the name a:b and 500 ms. Without a colon the whole argument is taken as the name of a
        // full file.
        const auto dois_pontos = argumento.rfind(':');
        if (argumento.rfind(ocupado, 0) == 0 && dois_pontos != std::string::npos) {
            ocupados[argumento.substr(ocupado.size(), dois_pontos - ocupado.size())] = {
                std::stol(argumento.substr(dois_pontos + 1)), false, {}, 0};
        } else {
            cheios.insert(argumento);
        }
    }
    fuse_lowlevel_ops operacoes{};
    operacoes.lookup = op_lookup;
    operacoes.getattr = op_getattr;
    operacoes.setattr = op_setattr;
    operacoes.mknod = op_mknod;
    operacoes.create = op_create;
    operacoes.open = op_open;
    operacoes.read = op_read;
    operacoes.write = op_write;
    operacoes.flush = op_flush;
    operacoes.release = op_release;
    operacoes.fsync = op_fsync;
    operacoes.unlink = op_unlink;
    operacoes.rename = op_rename;
    operacoes.readdir = op_readdir;
    // Supplying these three operations makes libfuse ask the kernel to forward both kinds of lock;
    // otherwise the kernel would resolve them locally and they would not meet in travas.
    operacoes.getlk = op_getlk;
    operacoes.setlk = op_setlk;
    operacoes.flock = op_flock;

    char programa[] = "modelo_de_rede";
    char opcao[] = "-o";
    char opcoes[] = "default_permissions,fsname=modelo_de_rede";
    char* argumentos[] = {programa, opcao, opcoes};
    fuse_args args = FUSE_ARGS_INIT(3, argumentos);
    fuse_session* sessao = fuse_session_new(&args, &operacoes, sizeof operacoes, nullptr);
    if (sessao == nullptr || fuse_session_mount(sessao, argv[1]) != 0) {
        std::fprintf(stderr, "modelo_de_rede: não montou %s\n", argv[1]);
        return 1;
    }
    // Blocks until the unmount, a termination signal or an error, serving requests one by one in
    // this thread.
    const int resultado = fuse_session_loop(sessao);
    fuse_session_unmount(sessao);
    fuse_session_destroy(sessao);
    return resultado == 0 ? 0 : 1;
}
