/*
 * xsmp_end_session -- command [args...]
 *
 * A session manager of the tests, as small as the one use needs: it starts the command as
 * its only client, lets it register (and answer the first SaveYourself a new client gets),
 * and when a line (or the end) comes on its standard input it ends the session the way a
 * logout does: SaveYourself(both, shutdown, no interaction), then Die once the client says
 * it has saved, then it waits for the command to exit. Over libSM and libICE, on a local
 * socket only.
 *
 * Exit status: 0 when the command exited with status 0 after the session end began; 1
 * otherwise (set-up failed, a step timed out, the command exited early or not cleanly),
 * with the reason on standard error.
 */
#define _GNU_SOURCE
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

/* libICE's own (xtrans): keeps the manager off TCP, as desktop session managers do. */
extern int _IceTransNoListen(const char *protocol);

enum phase { REGISTERING, READY, SAVING, DYING, ENDED };

static const char *const waitingFor[] = {
    [REGISTERING] = "the client to register and save",
    [READY] = "the line on standard input that ends the session",
    [SAVING] = "SaveYourselfDone",
    [DYING] = "the command to exit after Die",
};

static enum phase phase = REGISTERING;
static IceConn ice;
static SmsConn sms;
static int firstSavePending;
static pid_t child;
static int childStatus = -1;

static void fail(const char *why) {
    fprintf(stderr, "xsmp_end_session: %s\n", why);
    if (child > 0 && childStatus < 0) {
        kill(-child, SIGKILL);
        waitpid(child, NULL, 0);
    }
    exit(1);
}

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static double deadline;

static void enter(enum phase next) {
    phase = next;
    deadline = now() + (next == READY ? 120 : 20);
}

static void saveYourself(int type, Bool shutdown) {
    SmsSaveYourself(sms, type, shutdown, SmInteractStyleNone, False);
    IceFlush(ice);
}

static Status onRegister(SmsConn s, SmPointer data, char *previousId) {
    (void)data;
    char *id = SmsGenerateClientID(s);
    const int isNew = !(previousId && *previousId);
    free(previousId);
    if (!id || !SmsRegisterClientReply(s, id))
        fail("could not register the client");
    free(id);
    /* A client registered afresh is asked to save its state once straight away. */
    if (isNew) {
        firstSavePending = 1;
        saveYourself(SmSaveLocal, False);
    } else {
        IceFlush(ice);
        enter(READY);
    }
    return 1;
}

static void onSaveDone(SmsConn s, SmPointer data, Bool success) {
    (void)s;
    (void)data;
    (void)success;
    if (firstSavePending) {
        firstSavePending = 0;
        enter(READY);
    } else if (phase == SAVING) {
        SmsDie(sms);
        IceFlush(ice);
        enter(DYING);
    }
}

static void onInteractRequest(SmsConn s, SmPointer data, int dialogType) {
    (void)data;
    (void)dialogType;
    SmsInteract(s);
    IceFlush(ice);
}

static void onInteractDone(SmsConn s, SmPointer data, Bool cancelShutdown) {
    (void)s;
    (void)data;
    if (cancelShutdown)
        fail("the client cancelled the end of the session");
}

static void onPhase2Request(SmsConn s, SmPointer data) {
    (void)data;
    SmsSaveYourselfPhase2(s);
    IceFlush(ice);
}

static void onCloseConnection(SmsConn s, SmPointer data, int count, char **reasons) {
    (void)data;
    SmFreeReasons(count, reasons);
    SmsCleanUp(s);
    sms = NULL;
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    ice = NULL;
}

static void onSetProperties(SmsConn s, SmPointer data, int count, SmProp **props) {
    (void)s;
    (void)data;
    for (int i = 0; i < count; i++)
        SmFreeProperty(props[i]);
    free(props);
}

static void onDeleteProperties(SmsConn s, SmPointer data, int count, char **names) {
    (void)s;
    (void)data;
    for (int i = 0; i < count; i++)
        free(names[i]);
    free(names);
}

static void onGetProperties(SmsConn s, SmPointer data) {
    (void)data;
    SmsReturnProperties(s, 0, NULL);
    IceFlush(ice);
}

static Status onNewClient(SmsConn s, SmPointer data, unsigned long *mask, SmsCallbacks *cb,
                          char **failure) {
    (void)data;
    (void)failure;
    sms = s;
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = onRegister;
    cb->save_yourself_done.callback = onSaveDone;
    cb->interact_request.callback = onInteractRequest;
    cb->interact_done.callback = onInteractDone;
    cb->save_yourself_phase2_request.callback = onPhase2Request;
    cb->close_connection.callback = onCloseConnection;
    cb->set_properties.callback = onSetProperties;
    cb->delete_properties.callback = onDeleteProperties;
    cb->get_properties.callback = onGetProperties;
    *mask = SmsRegisterClientProcMask | SmsSaveYourselfDoneProcMask | SmsInteractRequestProcMask |
            SmsInteractDoneProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    return 1;
}

/* No ICE authentication data is set up: libICE then asks this, and local peers pass. */
static Bool localPeersOnly(char *host) {
    return host && (strncmp(host, "local/", 6) == 0 || strncmp(host, "unix/", 5) == 0);
}

/* The default handler ends the process; the connection's end is seen where it is read. */
static void ignoreIoError(IceConn c) {
    (void)c;
}

int main(int argc, char **argv) {
    if (argc < 3 || strcmp(argv[1], "--") != 0) {
        fputs("usage: xsmp_end_session -- command [args...]\n", stderr);
        return 1;
    }
    sigset_t signals, old;
    sigemptyset(&signals);
    sigaddset(&signals, SIGCHLD);
    sigprocmask(SIG_BLOCK, &signals, &old);
    const int childEvents = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK);
    signal(SIGPIPE, SIG_IGN);
    IceSetIOErrorHandler(ignoreIoError);

    char error[256] = "";
    if (childEvents < 0 || !SmsInitialize("xsmp_end_session", "1.0", onNewClient, NULL,
                                          localPeersOnly, sizeof error, error))
        fail("the session manager could not be set up");
    _IceTransNoListen("tcp");
    int listenCount = 0;
    IceListenObj *listeners = NULL;
    if (!IceListenForConnections(&listenCount, &listeners, sizeof error, error) || listenCount == 0)
        fail("no local socket to listen on");
    for (int i = 0; i < listenCount; i++)
        IceSetHostBasedAuthProc(listeners[i], localPeersOnly);
    char *sessionManager = IceComposeNetworkIdList(listenCount, listeners);

    fflush(NULL);
    child = fork();
    if (child < 0)
        fail("fork failed");
    if (child == 0) {
        setpgid(0, 0);
        sigprocmask(SIG_SETMASK, &old, NULL);
        signal(SIGPIPE, SIG_DFL);
        for (int i = 0; i < listenCount; i++)
            close(IceGetListenConnectionNumber(listeners[i]));
        setenv("SESSION_MANAGER", sessionManager, 1);
        setenv("ICEAUTHORITY", "/dev/null", 1); /* not the user's own */
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);

    enter(REGISTERING);
    while (phase != ENDED) {
        if (now() > deadline) {
            char why[128];
            snprintf(why, sizeof why, "timed out waiting for %s", waitingFor[phase]);
            fail(why);
        }
        struct pollfd fds[2 + 8];
        int count = 0;
        fds[count++] = (struct pollfd){.fd = childEvents, .events = POLLIN};
        fds[count++] = (struct pollfd){.fd = phase == READY ? 0 : -1, .events = POLLIN};
        const int firstListener = count;
        for (int i = 0; i < listenCount && count < 8 + 1; i++)
            fds[count++] = (struct pollfd){
                .fd = ice ? -1 : IceGetListenConnectionNumber(listeners[i]), .events = POLLIN};
        const int connection = count;
        fds[count++] = (struct pollfd){.fd = ice ? IceConnectionNumber(ice) : -1, .events = POLLIN};
        if (poll(fds, (nfds_t)count, 200) < 0 && errno != EINTR)
            fail("poll failed");

        if (fds[0].revents) {
            struct signalfd_siginfo info;
            while (read(childEvents, &info, sizeof info) == (ssize_t)sizeof info) {
            }
            int status;
            if (waitpid(child, &status, WNOHANG) == child) {
                childStatus = status;
                if (phase < SAVING)
                    fail("the command exited before the session ended");
                if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                    fail("the command did not exit cleanly");
                phase = ENDED;
                break;
            }
        }
        if (fds[1].revents) {
            char line[256];
            (void)!read(0, line, sizeof line);
            saveYourself(SmSaveBoth, True);
            enter(SAVING);
        }
        for (int i = firstListener; i < connection; i++) {
            if (!fds[i].revents)
                continue;
            IceAcceptStatus accepted;
            ice = IceAcceptConnection(listeners[i - firstListener], &accepted);
            if (accepted != IceAcceptSuccess)
                ice = NULL;
            break;
        }
        if (ice && fds[connection].revents) {
            const IceProcessMessagesStatus status = IceProcessMessages(ice, NULL, NULL);
            /* The client went away (its exit comes through SIGCHLD), or closed the
             * connection itself, which onCloseConnection has seen to. */
            if (status == IceProcessMessagesIOError && ice) {
                if (sms)
                    SmsCleanUp(sms);
                sms = NULL;
                IceSetShutdownNegotiation(ice, False);
                IceCloseConnection(ice);
            }
            if (status != IceProcessMessagesSuccess)
                ice = NULL;
        }
    }
    IceFreeListenObjs(listenCount, listeners);
    free(sessionManager);
    return 0;
}
