/* A TCP relay on the loopback address that a test can cut: tcp_cut PORT listens on a free
 * port (printed on its first line of output) and relays each connection to PORT. SIGUSR1 cuts
 * every connection and refuses new ones, as a network that went away; SIGUSR2 lets them in
 * again on the same port. SIGTERM ends it. */
#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#define MAX_PAIRS 64

static volatile sig_atomic_t cut_asked, resume_asked;
static void on_cut(int signal) { (void)signal; cut_asked = 1; }
static void on_resume(int signal) { (void)signal; resume_asked = 1; }

static int listen_on(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((unsigned short)port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, (struct sockaddr*)&address, sizeof address) != 0 || listen(fd, 16) != 0) {
        perror("tcp_cut");
        exit(1);
    }
    return fd;
}

static int connect_to(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in address = {.sin_family = AF_INET, .sin_port = htons((unsigned short)port)};
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, (struct sockaddr*)&address, sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: tcp_cut PORT\n");
        return 2;
    }
    const int target = atoi(argv[1]);
    signal(SIGUSR1, on_cut);
    signal(SIGUSR2, on_resume);
    signal(SIGPIPE, SIG_IGN);
    int listener = listen_on(0);
    struct sockaddr_in bound;
    socklen_t length = sizeof bound;
    getsockname(listener, (struct sockaddr*)&bound, &length);
    const int port = ntohs(bound.sin_port);
    printf("%d\n", port);
    fflush(stdout);
    int pairs[MAX_PAIRS][2];
    int count = 0;
    for (;;) {
        if (cut_asked) {
            cut_asked = 0;
            for (int i = 0; i < count; ++i)
                close(pairs[i][0]), close(pairs[i][1]);
            count = 0;
            if (listener >= 0) close(listener);
            listener = -1;
        }
        if (resume_asked) {
            resume_asked = 0;
            if (listener < 0) listener = listen_on(port);
        }
        struct pollfd watched[1 + 2 * MAX_PAIRS];
        watched[0] = (struct pollfd){listener, POLLIN, 0};
        for (int i = 0; i < count; ++i) {
            watched[1 + 2 * i] = (struct pollfd){pairs[i][0], POLLIN, 0};
            watched[2 + 2 * i] = (struct pollfd){pairs[i][1], POLLIN, 0};
        }
        if (poll(watched, (nfds_t)(1 + 2 * count), 100) < 0 && errno != EINTR) return 1;
        if (listener >= 0 && (watched[0].revents & POLLIN)) {
            const int client = accept(listener, NULL, NULL);
            const int server = client >= 0 ? connect_to(target) : -1;
            if (server >= 0 && count < MAX_PAIRS) {
                pairs[count][0] = client, pairs[count][1] = server;
                ++count;
            } else {
                if (client >= 0) close(client);
                if (server >= 0) close(server);
            }
            continue;
        }
        for (int i = 0; i < count; ++i)
            for (int side = 0; side < 2; ++side) {
                if (!(watched[1 + 2 * i + side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char buffer[65536];
                const ssize_t got = read(pairs[i][side], buffer, sizeof buffer);
                if (got <= 0 || write(pairs[i][1 - side], buffer, (size_t)got) != got) {
                    close(pairs[i][0]), close(pairs[i][1]);
                    pairs[i][0] = pairs[count - 1][0], pairs[i][1] = pairs[count - 1][1];
                    --count;
                    goto next_round; /* the table changed under the loop */
                }
            }
    next_round:;
    }
}
