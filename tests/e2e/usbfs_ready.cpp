// Preloaded beside libumockdev-preload into a program whose USB devices usb_emulation.py plays.
// umockdev's usbfs nodes are plain files, always ready for poll, so libusb's event loop (and the
// program's notifier on it) would spin. Here poll and ppoll wait instead on a FIFO the emulation
// writes to when a URB can be reaped ("R") or the device is gone ("X"): ready means POLLOUT, as
// from the kernel, and gone POLLERR. A node without a FIFO is left as it is.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/usbdevice_fs.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace {

struct Node {
    int fd = -1;   // the program's usbfs descriptor
    int fifo = -1; // the emulation's readiness FIFO, or -1 where there is none
    bool ready = false;
    bool gone = false;
};

pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
std::map<int, Node> nodes; // by descriptor, looked up on the first poll of each

using PollFn = int (*)(struct pollfd*, nfds_t, int);
using PpollFn = int (*)(struct pollfd*, nfds_t, const struct timespec*, const sigset_t*);
using IoctlFn = int (*)(int, unsigned long, ...);
using CloseFn = int (*)(int);

template <typename F> F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The node behind fd, or nullptr when it is no emulated usbfs device. Called with lock held.
Node* lookUp(int fd) {
    if (fd < 0)
        return nullptr;
    if (auto it = nodes.find(fd); it != nodes.end())
        return &it->second;
    // Only emulated nodes are kept: any other descriptor may be closed where close() is not
    // seen (inside the C library) and its number reused.
    const char* root = getenv("UMOCKDEV_DIR");
    if (!root)
        return nullptr;
    char link[4096];
    std::string proc = "/proc/self/fd/" + std::to_string(fd);
    ssize_t n = readlink(proc.c_str(), link, sizeof link - 1);
    if (n <= 0)
        return nullptr;
    link[n] = 0;
    std::string prefix = std::string(root) + "/dev/bus/usb/";
    // "001/002" -> usbready/001_002
    std::string rest = link;
    if (rest.compare(0, prefix.size(), prefix) != 0 || rest.size() < prefix.size() + 7)
        return nullptr;
    rest = rest.substr(prefix.size());
    std::string fifo =
        std::string(root) + "/usbready/" + rest.substr(0, 3) + "_" + rest.substr(4, 3);
    int f = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (f < 0)
        return nullptr;
    nodes[fd] = Node{fd, f, false, false};
    return &nodes[fd];
}

void drain(Node& node) {
    char buf[256];
    ssize_t n;
    while ((n = read(node.fifo, buf, sizeof buf)) > 0) {
        node.ready = true;
        if (memchr(buf, 'X', static_cast<size_t>(n)))
            node.gone = true;
    }
}

short reported(const Node& node, short events) {
    if (node.gone)
        return POLLERR | POLLHUP | (events & POLLOUT);
    return node.ready ? (events & POLLOUT) : 0;
}

// poll with the emulated nodes swapped for their FIFOs; timeoutMs < 0 waits for ever.
template <typename Wait> int pollNodes(struct pollfd* fds, nfds_t count, Wait wait) {
    std::vector<struct pollfd> copy(fds, fds + count);
    std::vector<Node*> node(count, nullptr);
    bool any = false, now = false;
    pthread_mutex_lock(&lock);
    for (nfds_t i = 0; i < count; ++i) {
        node[i] = lookUp(fds[i].fd);
        if (!node[i])
            continue;
        any = true;
        drain(*node[i]);
        if (reported(*node[i], fds[i].events))
            now = true;
        copy[i].fd = node[i]->fifo;
        copy[i].events = POLLIN;
    }
    pthread_mutex_unlock(&lock);
    if (!any)
        return wait(fds, count, false);
    int rc = wait(copy.data(), count, now);
    if (rc < 0)
        return rc;
    int ready = 0;
    pthread_mutex_lock(&lock);
    for (nfds_t i = 0; i < count; ++i) {
        if (node[i]) {
            if (copy[i].revents & POLLIN)
                drain(*node[i]);
            fds[i].revents = reported(*node[i], fds[i].events);
        } else {
            fds[i].revents = copy[i].revents;
        }
        if (fds[i].revents)
            ++ready;
    }
    pthread_mutex_unlock(&lock);
    return ready;
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) int poll(struct pollfd* fds, nfds_t count, int timeout) {
    static PollFn real = next<PollFn>("poll");
    return pollNodes(fds, count, [timeout](struct pollfd* f, nfds_t n, bool now) {
        return real(f, n, now ? 0 : timeout);
    });
}

__attribute__((visibility("default"))) int
ppoll(struct pollfd* fds, nfds_t count, const struct timespec* timeout, const sigset_t* mask) {
    static PpollFn real = next<PpollFn>("ppoll");
    return pollNodes(fds, count, [timeout, mask](struct pollfd* f, nfds_t n, bool now) {
        static const timespec zero{0, 0};
        return real(f, n, now ? &zero : timeout, mask);
    });
}

__attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
    static IoctlFn real = next<IoctlFn>("ioctl");
    va_list ap;
    va_start(ap, request);
    void* arg = va_arg(ap, void*);
    va_end(ap);
    int rc = real(fd, request, arg);
    if (rc < 0 && errno == EAGAIN &&
        (request == USBDEVFS_REAPURBNDELAY || request == USBDEVFS_REAPURB)) {
        int saved = errno;
        pthread_mutex_lock(&lock);
        // Everything done has been reaped: wait for the next "R".
        if (Node* node = lookUp(fd))
            node->ready = false;
        pthread_mutex_unlock(&lock);
        errno = saved;
    }
    return rc;
}

__attribute__((visibility("default"))) int close(int fd) {
    static CloseFn real = next<CloseFn>("close");
    pthread_mutex_lock(&lock);
    if (auto it = nodes.find(fd); it != nodes.end()) {
        real(it->second.fifo);
        nodes.erase(it);
    }
    pthread_mutex_unlock(&lock);
    return real(fd);
}
}
