/*
 * xsmp_end_session - a minimal X11 session manager (XSMP over ICE) that
 * starts one command, lets it register, and then ends the "session":
 * SaveYourself(shutdown=True) -> (Interact) -> SaveYourselfDone -> Die ->
 * waits for the client to disconnect and the child process to exit.
 *
 * Test tool only.  Uses libSM / libICE (pkg-config: sm ice).
 *
 * Build:
 *   cc -std=c11 -Wall -Wextra -O2 -o xsmp_end_session xsmp_end_session.c \
 *      $(pkg-config --cflags --libs sm ice)
 *
 * Exit status:
 *   0  child exited on its own after the end of the session was started
 *      (after Die, or while saving - e.g. it quit without SaveYourselfDone)
 *   1  usage or setup error
 *   2  timeout (no registration / no SaveYourselfDone / no exit); child killed
 *   3  the client cancelled the shutdown (InteractDone cancel=True); child killed
 *   4  child exited before the session end was triggered
 *   5  interrupted (SIGINT/SIGTERM/SIGHUP); child killed
 *   6  --strict and the child's exit was not clean (non-zero / signal)
 */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/signalfd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

/* Exported by libICE (xtrans); gnome-session uses it the same way to keep
 * the session manager off TCP.  Returns 0 on success. */
extern int _IceTransNoListen(const char *protocol);

/* Plays the session manager for one child command: it listens on local ICE sockets, passes their
   addresses to the child in SESSION_MANAGER and runs a single-threaded poll loop in main.
   accept_on gives each connection a slot in G.conns, and process_conn lets libICE dispatch its
   messages into the cb_ functions, which answer the client and record flags in the slot or in G.
   The loop reads those flags at the top of its next pass and moves G.phase from registration to
   trigger, saving and exit. Each phase has a deadline, and the loop ends by setting rc, the exit
   status. */
#define MAX_CONNS 16

/* C_FREE has to be 0: static storage and the memset in conn_forget both rely on zeroed slots being
   free. A slot becomes C_OPEN only when the client registers, not when the socket is accepted. */
enum cstate { C_FREE = 0, C_CONNECTING, C_OPEN };

/* One client connection. The slots never move, so pointers to them stay valid, but a callback can
   empty one; code that has let libICE run looks its slot up again. */
struct conn {
    enum cstate state;
    IceConn ice;
    /* NULL until new_client runs, so a connection that never gets as far as XSMP has no SmsConn to
       clean up. */
    SmsConn sms;
    int fd;
    int num;             /* 1-based display number */
    /* Owned by the slot and freed by conn_forget. */
    char *client_id;     /* after RegisterClient */
    int initial_pending; /* initial SaveYourself(Local) not yet done */
    int save_pending;    /* shutdown SaveYourself not yet done */
    /* Set when the client asks for phase 2. It is cleared, together with phase2_sent, when a save
       is done or a new one starts, so that each save begins afresh. */
    int phase2_wanted;
    int phase2_sent;
    int closed_during_save;
};

/* The order is the normal course of a run. Only main, start_save and send_die change the phase;
   the callbacks just read it. */
enum phase { PH_WAIT_REGISTER, PH_WAIT_TRIGGER, PH_SAVING, PH_WAIT_EXIT, PH_DONE };

/* Static, so everything starts at zero; parse_args and main set only the fields whose start value
   differs. */
static struct {
    /* options */
    double timeout;         /* per step */
    double trigger_timeout; /* waiting for stdin / SIGUSR1 */
    double delay;           /* trigger: delay after ready (<0: no delay trigger) */
    int use_stdin;
    int save_type;
    int interact_style;
    int fast;
    int initial_save;
    int strict;
    int verbose;
    int keep_iceauth;
    char **cmd;

    /* state */
    struct conn conns[MAX_CONNS];
    int nconns_seen;
    enum phase phase;
    struct timespec t0;
    /* Seconds on the scale of now(), and set anew at each phase change, so that each step gets its
       own full time limit. */
    double phase_deadline;
    double trigger_at;
    pid_t child;
    int child_status;
    int child_reaped;
    int cancelled;
    int any_registered;
    int die_sent;
    /* Outlives the slot, which is wiped when its connection closes; the closing messages need to
       know this after the client has gone. */
    int save_closed_without_done;
} G;

/* ------------------------------------------------------------------ util */

static double now(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)(t.tv_sec - G.t0.tv_sec) + (double)(t.tv_nsec - G.t0.tv_nsec) / 1e9;
}

static void vsayf(const char *indent, const char *fmt, va_list ap)
{
    printf("xsmp[%7.3f] %s", now(), indent);
    vprintf(fmt, ap);
    putchar('\n');
    /* Flushed line by line, because the child writes to the same stdout and a reader of a pipe
       wants the lines in time. */
    fflush(stdout);
}

static void say(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void say(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    vsayf("", fmt, ap);
    va_end(ap);
}

/* Only with -v. */
static void vsay(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
static void vsay(const char *fmt, ...)
{
    if (!G.verbose)
        return;
    va_list ap;
    va_start(ap, fmt);
    vsayf("  ", fmt, ap);
    va_end(ap);
}

/* Adds close-on-exec to whatever flags are set. Without it the child would inherit the manager's
   sockets, and a connection might stay open after one side had closed it. If the flags cannot be
   read, the descriptor is left as it is. */
static void set_cloexec(int fd)
{
    int f = fcntl(fd, F_GETFD);
    if (f >= 0)
        fcntl(fd, F_SETFD, f | FD_CLOEXEC);
}

static const char *save_type_name(int t)
{
    return t == SmSaveGlobal ? "global" : t == SmSaveLocal ? "local" : t == SmSaveBoth ? "both" : "?";
}

static const char *interact_name(int s)
{
    return s == SmInteractStyleNone ? "none" : s == SmInteractStyleErrors ? "errors"
         : s == SmInteractStyleAny ? "any" : "?";
}

/* Returns NULL for an unknown connection; callers then print client 0 or skip their work. Free
   slots are passed over, since their sms is NULL. */
static struct conn *conn_by_sms(SmsConn s)
{
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state != C_FREE && G.conns[i].sms == s)
            return &G.conns[i];
    return NULL;
}

/* Compares the pointer and does not follow it, so it can also be asked about a connection that
   libICE may already have freed. */
static struct conn *conn_by_ice(IceConn c)
{
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state != C_FREE && G.conns[i].ice == c)
            return &G.conns[i];
    return NULL;
}

/* Empties the slot without touching the ICE connection, for use when libICE frees that itself;
   conn_close is the one that also closes it. The descriptor goes to -1 because 0 would be stdin. */
static void conn_forget(struct conn *c)
{
    free(c->client_id);
    memset(c, 0, sizeof *c);
    c->fd = -1;
}

/* Close our side of a connection. Safe inside and outside IceProcessMessages
 * (libICE defers the free while dispatching). */
static void conn_close(struct conn *c, const char *why)
{
    if (c->state == C_FREE)
        return;
    say("connection closed client=%d (%s)", c->num, why);
    /* A client that drops its connection here will not send SaveYourselfDone. Emptying its slot
       also ends the wait for it, since all_saves_done looks at open slots only. */
    if (G.phase == PH_SAVING && c->save_pending) {
        c->closed_during_save = 1;
        G.save_closed_without_done = 1;
        say("note: client=%d closed its connection during save-yourself without SaveYourselfDone", c->num);
    }
    /* The pointer is kept and the slot emptied before IceCloseConnection, which may call
       ice_watch; by then conn_by_ice finds nothing, so the slot is not emptied twice. SmsCleanUp
       comes first because it still needs the ICE connection. */
    IceConn ice = c->ice;
    if (c->sms)
        SmsCleanUp(c->sms);
    conn_forget(c);
    if (ice) {
        /* Without this, IceCloseConnection may first negotiate the shutdown with the peer and
           leave the connection open. */
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
}

static int count_open(void)
{
    int n = 0;
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state != C_FREE)
            n++;
    return n;
}

/* ------------------------------------------------------------ ICE errors */

static void ice_io_error(IceConn ice)
{
    /* The default handler calls exit(); we only note it. The caller of
     * IceProcessMessages sees IceProcessMessagesIOError and cleans up. */
    struct conn *c = conn_by_ice(ice);
    vsay("ICE I/O error (EOF) on client=%d", c ? c->num : 0);
}

/* Replaces the default handler, which may end the program; a protocol error is printed here and
   the run goes on. */
static void ice_error(IceConn ice, Bool swap, int opcode, unsigned long seq, int cls, int sev, IcePointer v)
{
    (void)ice; (void)swap; (void)v;
    say("warning: ICE error opcode=%d seq=%lu class=0x%x severity=%d", opcode, seq, cls, sev);
}

static void sms_error(SmsConn s, Bool swap, int opcode, unsigned long seq, int cls, int sev, SmPointer v)
{
    (void)swap; (void)v;
    struct conn *c = conn_by_sms(s);
    say("warning: XSMP error from client=%d opcode=%d seq=%lu class=0x%x severity=%d",
        c ? c->num : 0, opcode, seq, cls, sev);
}

/* Decides by the prefix of the peer's name: "local/host" passes, "tcp/host" and NULL do not. main
   installs it both for the XSMP protocol and for each listening object. */
static Bool host_auth(char *hostname)
{
    /* No ICE authentication data is configured, so libICE falls back to
     * this host-based check: accept local (unix-socket) peers only. */
    Bool ok = hostname && (strncmp(hostname, "local/", 6) == 0 || strncmp(hostname, "unix/", 5) == 0);
    vsay("host-based auth for '%s': %s", hostname ? hostname : "(null)", ok ? "accept" : "reject");
    return ok;
}

static void ice_watch(IceConn ice, IcePointer cd, Bool opening, IcePointer *wd)
{
    (void)cd; (void)wd;
    if (!opening) {
        struct conn *c = conn_by_ice(ice);
        if (c)
            conn_forget(c); /* freed by libICE */
    }
}

/* ---------------------------------------------------------- XSMP protocol */

static void send_save_yourself(struct conn *c, int type, Bool shutdown, int style, Bool fast)
{
    SmsSaveYourself(c->sms, type, shutdown, style, fast);
    /* libICE buffers outgoing messages. Unflushed, this one would stay here while the loop waits
       in poll for the answer to it. */
    IceFlush(c->ice);
}

/* Called after each phase 2 request and each finished save, as either can be the last thing
   missing. If A has asked and B is still saving, nothing is sent; when B reports done, A is the
   only one waiting and gets its phase 2. */
static void maybe_send_phase2(void)
{
    /* Phase 2 may start once every client still saving asked for it. */
    int waiting = 0, wanting = 0;
    for (int i = 0; i < MAX_CONNS; i++) {
        struct conn *c = &G.conns[i];
        /* Clients that have finished do not hold the others back, nor do those that have not
           registered. */
        if (c->state != C_OPEN || !(c->save_pending || c->initial_pending))
            continue;
        waiting++;
        if (c->phase2_wanted && !c->phase2_sent)
            wanting++;
        else if (!c->phase2_sent)
            return;
    }
    /* With nobody newly asking, there is nothing to send; this is also the case while a client is
       already in its phase 2. */
    if (!waiting || !wanting)
        return;
    for (int i = 0; i < MAX_CONNS; i++) {
        struct conn *c = &G.conns[i];
        if (c->state == C_OPEN && c->phase2_wanted && !c->phase2_sent) {
            c->phase2_sent = 1;
            SmsSaveYourselfPhase2(c->sms);
            IceFlush(c->ice);
            say("save-yourself-phase2 sent client=%d", c->num);
        }
    }
}

/* Gives the client its ID and opens its slot. A client without a previous ID is new and is sent a
   first save, whose end main awaits before the trigger phase. */
static Status cb_register(SmsConn s, SmPointer md, char *previous_id)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    char *id;
    if (previous_id && *previous_id) {
        id = strdup(previous_id); /* test tool: accept any previous id */
    } else {
        id = SmsGenerateClientID(s);
        if (!id) {
            /* A fallback if libSM cannot make an ID. The process ID and a counter keep the IDs of
               one run apart: process 4711 yields "1xsmp4711_1", then "1xsmp4711_2". */
            static int n;
            char buf[64];
            snprintf(buf, sizeof buf, "1xsmp%ld_%d", (long)getpid(), ++n);
            id = strdup(buf);
        }
    }
    /* Worked out before previous_id is freed, as the string must not be read afterwards. */
    int new_id = !(previous_id && *previous_id);
    free(previous_id); /* libSM hands ownership to us */
    if (!SmsRegisterClientReply(s, id)) {
        say("error: SmsRegisterClientReply failed");
        free(id);
        return 0;
    }
    if (c) {
        /* The slot takes over the ID here. Without a slot, it is freed further down, once it has
           been printed. */
        c->client_id = id;
        c->state = C_OPEN;
    }
    IceFlush(SmsGetIceConnection(s));
    G.any_registered = 1;
    say("registered client=%d id=%s%s", c ? c->num : 0, id, new_id ? "" : " (previous id)");
    if (!c)
        free(id);
    /* XSMP: a client registering with a new id gets SaveYourself(Local,
     * shutdown=False, interact=None, fast=False) to make it set properties. */
    if (c && new_id && G.initial_save) {
        /* Marks the save as pending, which keeps main in PH_WAIT_REGISTER until the client reports
           it done or disconnects. */
        c->initial_pending = 1;
        send_save_yourself(c, SmSaveLocal, False, SmInteractStyleNone, False);
        say("initial save-yourself sent client=%d (type=local shutdown=0 interact=none fast=0)", c->num);
    }
    return 1;
}

/* Each request is granted at once, whichever interact style was sent. The client may then show its
   dialog and must end with InteractDone. */
static void cb_interact_request(SmsConn s, SmPointer md, int dialog_type)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    say("interact-request client=%d dialog=%s", c ? c->num : 0,
        dialog_type == SmDialogError ? "error" : "normal");
    /* one client at a time would be the rule; we grant immediately */
    SmsInteract(s);
    IceFlush(SmsGetIceConnection(s));
    say("interact sent client=%d", c ? c->num : 0);
}

static void cb_interact_done(SmsConn s, SmPointer md, Bool cancel)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    say("interact-done client=%d cancel-shutdown=%d", c ? c->num : 0, cancel ? 1 : 0);
    /* Only noted here. main acts on it once no save is pending, so the client still has to send
       SaveYourselfDone after cancelling. */
    if (cancel && G.phase == PH_SAVING)
        G.cancelled = 1;
}

/* Prints the request and sends nothing back; the saves come from cb_register and start_save alone. */
static void cb_save_request(SmsConn s, SmPointer md, int type, Bool shutdown, int style, Bool fast, Bool global)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    say("save-yourself-request from client=%d type=%s shutdown=%d interact=%s fast=%d global=%d (ignored)",
        c ? c->num : 0, save_type_name(type), shutdown, interact_name(style), fast, global);
}

static void cb_phase2_request(SmsConn s, SmPointer md)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    say("save-yourself-phase2-request client=%d", c ? c->num : 0);
    if (c)
        c->phase2_wanted = 1;
    maybe_send_phase2();
}

/* One message ends either kind of save, and the flags in the slot tell which. The initial one is
   checked first because it was sent first. */
static void cb_save_done(SmsConn s, SmPointer md, Bool success)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    if (!c)
        return;
    if (c->initial_pending) {
        c->initial_pending = 0;
        say("initial save-yourself-done client=%d success=%d", c->num, success ? 1 : 0);
    } else if (c->save_pending) {
        c->save_pending = 0;
        say("save-yourself-done client=%d success=%d", c->num, success ? 1 : 0);
    } else {
        say("save-yourself-done client=%d success=%d (unexpected)", c->num, success ? 1 : 0);
    }
    /* Cleared before the call below, so that this client no longer counts and others waiting for
       phase 2 can go ahead. */
    c->phase2_wanted = c->phase2_sent = 0;
    maybe_send_phase2();
}

static void cb_close(SmsConn s, SmPointer md, int count, char **reasons)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    char buf[512] = "";
    for (int i = 0; i < count; i++) {
        /* strncat's limit excludes the terminating zero, hence the - 1: with 500 characters in the
           512-byte buffer, 11 more fit. Longer reasons are cut off. */
        strncat(buf, i ? "; " : "", sizeof buf - strlen(buf) - 1);
        strncat(buf, reasons[i] ? reasons[i] : "", sizeof buf - strlen(buf) - 1);
    }
    /* The reasons belong to this callback, and buf holds all that is needed of them. */
    SmFreeReasons(count, reasons);
    if (c) {
        char why[600];
        snprintf(why, sizeof why, "CloseConnection%s%s", count ? ": " : "", buf);
        conn_close(c, why);
    } else {
        /* A connection without a slot must still be closed; this is conn_close without the
           bookkeeping. */
        IceConn ice = SmsGetIceConnection(s);
        SmsCleanUp(s);
        IceSetShutdownNegotiation(ice, False);
        IceCloseConnection(ice);
    }
}

/* Prints the property names, and with -v their values too. The array and each property belong to
   the callback, so everything is freed here and nothing is stored. */
static void cb_set_props(SmsConn s, SmPointer md, int n, SmProp **props)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    char names[512] = "";
    for (int i = 0; i < n; i++) {
        strncat(names, i ? "," : "", sizeof names - strlen(names) - 1);
        strncat(names, props[i]->name, sizeof names - strlen(names) - 1);
        if (G.verbose) {
            char val[1024] = "";
            /* A CARD8 value is a raw byte and is printed as a number. Other values need not end in
               a zero byte, so they are printed by length, capped at 290 to fit into the 300-byte
               buffer. */
            int is_card8 = strcmp(props[i]->type, SmCARD8) == 0;
            for (int j = 0; j < props[i]->num_vals; j++) {
                char one[300];
                if (is_card8 && props[i]->vals[j].length >= 1)
                    snprintf(one, sizeof one, "%d", ((unsigned char *)props[i]->vals[j].value)[0]);
                else
                    snprintf(one, sizeof one, "%.*s", props[i]->vals[j].length > 290 ? 290 : props[i]->vals[j].length,
                             (char *)props[i]->vals[j].value);
                strncat(val, j ? " " : "", sizeof val - strlen(val) - 1);
                strncat(val, one, sizeof val - strlen(val) - 1);
            }
            vsay("prop %s = %s", props[i]->name, val);
        }
        SmFreeProperty(props[i]);
    }
    free(props);
    say("set-properties client=%d %s", c ? c->num : 0, names);
}

static void cb_delete_props(SmsConn s, SmPointer md, int n, char **names)
{
    (void)md;
    struct conn *c = conn_by_sms(s);
    vsay("delete-properties client=%d n=%d", c ? c->num : 0, n);
    for (int i = 0; i < n; i++)
        free(names[i]);
    free(names);
}

/* An empty answer is still an answer: the client may be waiting for one. */
static void cb_get_props(SmsConn s, SmPointer md)
{
    (void)md;
    SmsReturnProperties(s, 0, NULL); /* we do not keep properties */
    IceFlush(SmsGetIceConnection(s));
}

/* libSM calls this when a client sets up XSMP on an ICE connection. It ties the SmsConn to the
   slot that accept_on made; the cb_ functions depend on that link to find their client. */
static Status new_client(SmsConn s, SmPointer md, unsigned long *mask, SmsCallbacks *cb, char **fail)
{
    (void)md; (void)fail;
    IceConn ice = SmsGetIceConnection(s);
    struct conn *c = conn_by_ice(ice);
    if (!c) {
        *fail = strdup("xsmp_end_session: unknown connection");
        return 0;
    }
    c->sms = s;
    /* A callback counts only with its bit in the mask, so a new one has to be added in both
       places. */
    memset(cb, 0, sizeof *cb);
    cb->register_client.callback = cb_register;
    cb->interact_request.callback = cb_interact_request;
    cb->interact_done.callback = cb_interact_done;
    cb->save_yourself_request.callback = cb_save_request;
    cb->save_yourself_phase2_request.callback = cb_phase2_request;
    cb->save_yourself_done.callback = cb_save_done;
    cb->close_connection.callback = cb_close;
    cb->set_properties.callback = cb_set_props;
    cb->delete_properties.callback = cb_delete_props;
    cb->get_properties.callback = cb_get_props;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask |
            SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask |
            SmsDeletePropertiesProcMask | SmsGetPropertiesProcMask;
    vsay("XSMP protocol set up on client=%d (version %d.%d)", c->num,
         SmsProtocolVersion(s), SmsProtocolRevision(s));
    return 1;
}

/* ------------------------------------------------------------------ child */

static int sfd = -1;
/* The signal mask from before main blocked its signals, kept for the child. A blocked mask
   survives exec, so the command would otherwise start with SIGTERM held back. */
static sigset_t old_mask;

/* Records the wait status once. main takes the flag as the sign that the child has ended, and
   --strict judges the stored status later. */
static void child_reaped(int st)
{
    G.child_reaped = 1;
    G.child_status = st;
    if (WIFEXITED(st))
        say("child exited %d", WEXITSTATUS(st));
    else if (WIFSIGNALED(st))
        say("child exited by signal %d (%s)", WTERMSIG(st), strsignal(WTERMSIG(st)));
}

/* With block 0 it only looks whether the child has ended; with 1 it waits for it. After the first
   success it does nothing, so repeated SIGCHLDs do no harm and waitpid is not called for a process
   ID that is gone. */
static void reap(int block)
{
    if (G.child <= 0 || G.child_reaped)
        return;
    int st;
    pid_t r = waitpid(G.child, &st, block ? 0 : WNOHANG);
    if (r == G.child)
        child_reaped(st);
}

/* Kill the child's whole process group (it runs in its own group). */
static void kill_child_group(void)
{
    if (G.child <= 0)
        return;
    if (!G.child_reaped) {
        say("killing child (pid %ld) with SIGTERM", (long)G.child);
        kill(-G.child, SIGTERM);
        /* Up to 30 looks at 100 ms each, so the child has about 3 seconds to end by itself before
           SIGKILL. */
        for (int i = 0; i < 30 && !G.child_reaped; i++) {
            usleep(100000);
            reap(0);
        }
        if (!G.child_reaped) {
            say("killing child (pid %ld) with SIGKILL", (long)G.child);
            kill(-G.child, SIGKILL);
            /* May block, as SIGKILL cannot be caught and the child is bound to end. */
            reap(1);
        }
    }
    /* leftovers in the group (grandchildren) */
    if (kill(-G.child, 0) == 0) {
        /* Signal 0 in the test above sends nothing and only tells whether the group still has
           members. They get 0.3 seconds between SIGTERM and SIGKILL. */
        say("note: killing leftover processes in the child's process group");
        kill(-G.child, SIGTERM);
        usleep(300000);
        kill(-G.child, SIGKILL);
    }
}

static pid_t start_child(const char *netids)
{
    /* Text still buffered at the fork would exist in both processes and could be printed twice. */
    fflush(NULL);
    pid_t p = fork();
    if (p < 0) {
        perror("xsmp_end_session: fork");
        return -1;
    }
    if (p == 0) {
        setpgid(0, 0);
        /* Undoes the blocking of signals in main, and the next line the ignoring of SIGPIPE, as
           both would carry over into the command. */
        sigprocmask(SIG_SETMASK, &old_mask, NULL);
        signal(SIGPIPE, SIG_DFL);
        setenv("SESSION_MANAGER", netids, 1);
        /* No auth data is needed (host-based auth, local socket only); keep
         * the client from reading the user's ~/.ICEauthority. */
        if (!G.keep_iceauth)
            setenv("ICEAUTHORITY", "/dev/null", 1);
        /* Some toolkits take their previous client ID from this variable, and an inherited one
           would belong to another session. */
        unsetenv("DESKTOP_AUTOSTART_ID");
        /* The trigger line on stdin is meant for the manager, so the child must not be able to
           read it away. */
        if (G.use_stdin) {
            int fd = open("/dev/null", O_RDONLY);
            if (fd >= 0) {
                dup2(fd, 0);
                close(fd);
            }
        }
        execvp(G.cmd[0], G.cmd);
        fprintf(stderr, "xsmp_end_session: exec %s: %s\n", G.cmd[0], strerror(errno));
        /* Reached only if exec fails. _exit skips the exit handlers and buffers copied from the
           parent; main then sees a child that ended before registering and returns 4. */
        _exit(127);
    }
    /* Parent and child both set the group, so it exists whichever runs first. kill_child_group
       relies on it when it signals the negative process ID. */
    setpgid(p, p); /* avoid race with the child's own setpgid */
    return p;
}

/* ------------------------------------------------------------------- main */

static void usage(FILE *f)
{
    fprintf(f,
"usage: xsmp_end_session [options] -- command [args...]\n"
"Runs COMMAND as the only client of a minimal XSMP session manager, then ends\n"
"the session: SaveYourself(shutdown) -> SaveYourselfDone -> Die -> child exit.\n"
"  -t, --trigger WHEN    when to end the session after the client is ready:\n"
"                        delay:SECS (default delay:1), stdin (a line or EOF),\n"
"                        signal (SIGUSR1 only). SIGUSR1 triggers in every mode.\n"
"  -s, --save-type T     both (default) | global | local\n"
"  -i, --interact S      none (default) | errors | any\n"
"      --fast            set fast=True in SaveYourself\n"
"      --no-initial-save do not send the initial SaveYourself(local) after\n"
"                        registration (XSMP says an SM should send it)\n"
"  -T, --timeout SECS    bound of each wait step (default 20)\n"
"      --trigger-timeout SECS  bound for stdin/signal triggers (default 120)\n"
"      --strict          exit 6 unless the child exited with status 0\n"
"      --keep-iceauthority  do not set ICEAUTHORITY=/dev/null for the child\n"
"  -v, --verbose         also print properties and ICE details\n"
"Exit: 0 child exited after the end of session started; 1 usage/setup;\n"
"2 timeout (child killed); 3 client cancelled shutdown; 4 child exited early;\n"
"5 interrupted; 6 --strict and unclean child exit.\n");
}

/* Fills G from the options and returns -1 after printing what is wrong. The last --trigger wins,
   since each form sets both use_stdin and delay; a delay of 0 or more means the delay trigger. */
static int parse_args(int argc, char **argv)
{
    G.timeout = 20;
    G.trigger_timeout = 120;
    G.delay = 1;
    G.save_type = SmSaveBoth;
    G.interact_style = SmInteractStyleNone;
    G.initial_save = 1;
    int i;
    for (i = 1; i < argc; i++) {
        const char *a = argv[i];
        const char *v = NULL;
/* Moves i on to the value, so the loop does not take it for an option. It returns from parse_args
   itself if the value is missing. */
#define NEEDV() do { if (i + 1 >= argc) { fprintf(stderr, "xsmp_end_session: %s needs a value\n", a); return -1; } v = argv[++i]; } while (0)
        if (!strcmp(a, "--")) {
            i++;
            break;
        } else if (!strcmp(a, "-h") || !strcmp(a, "--help")) {
            usage(stdout);
            exit(0);
        } else if (!strcmp(a, "-t") || !strcmp(a, "--trigger")) {
            NEEDV();
            if (!strncmp(v, "delay:", 6)) {
                char *e;
                G.delay = strtod(v + 6, &e);
                if (*e || G.delay < 0) { fprintf(stderr, "xsmp_end_session: bad delay '%s'\n", v); return -1; }
                G.use_stdin = 0;
            } else if (!strcmp(v, "stdin")) {
                G.use_stdin = 1;
                G.delay = -1;
            } else if (!strcmp(v, "signal")) {
                G.use_stdin = 0;
                G.delay = -1;
            } else {
                fprintf(stderr, "xsmp_end_session: bad trigger '%s'\n", v);
                return -1;
            }
        } else if (!strcmp(a, "-s") || !strcmp(a, "--save-type")) {
            NEEDV();
            if (!strcmp(v, "both")) G.save_type = SmSaveBoth;
            else if (!strcmp(v, "global")) G.save_type = SmSaveGlobal;
            else if (!strcmp(v, "local")) G.save_type = SmSaveLocal;
            else { fprintf(stderr, "xsmp_end_session: bad save type '%s'\n", v); return -1; }
        } else if (!strcmp(a, "-i") || !strcmp(a, "--interact")) {
            NEEDV();
            if (!strcmp(v, "none")) G.interact_style = SmInteractStyleNone;
            else if (!strcmp(v, "errors")) G.interact_style = SmInteractStyleErrors;
            else if (!strcmp(v, "any")) G.interact_style = SmInteractStyleAny;
            else { fprintf(stderr, "xsmp_end_session: bad interact style '%s'\n", v); return -1; }
        } else if (!strcmp(a, "--fast")) {
            G.fast = 1;
        } else if (!strcmp(a, "--no-initial-save")) {
            G.initial_save = 0;
        } else if (!strcmp(a, "-T") || !strcmp(a, "--timeout") || !strcmp(a, "--trigger-timeout")) {
            NEEDV();
            char *e;
            double d = strtod(v, &e);
            if (*e || d <= 0) { fprintf(stderr, "xsmp_end_session: bad timeout '%s'\n", v); return -1; }
            if (!strcmp(a, "--trigger-timeout")) G.trigger_timeout = d; else G.timeout = d;
        } else if (!strcmp(a, "--strict")) {
            G.strict = 1;
        } else if (!strcmp(a, "--keep-iceauthority")) {
            G.keep_iceauth = 1;
        } else if (!strcmp(a, "-v") || !strcmp(a, "--verbose")) {
            G.verbose = 1;
        } else {
            fprintf(stderr, "xsmp_end_session: unknown option '%s' (command goes after --)\n", a);
            return -1;
        }
#undef NEEDV
    }
    if (i >= argc) {
        fprintf(stderr, "xsmp_end_session: no command given (put it after --)\n");
        return -1;
    }
    /* Points into argv, whose closing NULL also ends the list for execvp. */
    G.cmd = argv + i;
    return 0;
}

/* Takes one connection and gives it a slot. The ICE handshake is not finished yet; it goes on in
   process_conn as messages arrive. */
static void accept_on(IceListenObj lo)
{
    IceAcceptStatus as;
    IceConn ice = IceAcceptConnection(lo, &as);
    if (!ice || as != IceAcceptSuccess) {
        say("warning: IceAcceptConnection failed (status %d)", (int)as);
        return;
    }
    struct conn *c = conn_by_ice(ice);
    if (!c) {
        for (int i = 0; i < MAX_CONNS; i++)
            if (G.conns[i].state == C_FREE) { c = &G.conns[i]; break; }
        if (!c) {
            say("warning: too many connections, dropping one");
            IceSetShutdownNegotiation(ice, False);
            IceCloseConnection(ice);
            return;
        }
    }
    c->state = C_CONNECTING;
    c->ice = ice;
    c->fd = IceConnectionNumber(ice);
    /* Numbers are not reused when a slot is, so each one in the output stands for a single
       connection. */
    c->num = ++G.nconns_seen;
    set_cloexec(c->fd);
    say("connection accepted client=%d", c->num);
}

/* Handles the messages that have arrived. The callbacks run inside IceProcessMessages and may
   empty the slot, so afterwards c is not used and the slot is looked up by the ICE pointer. */
static void process_conn(struct conn *c)
{
    IceConn ice = c->ice;
    IceProcessMessagesStatus st = IceProcessMessages(ice, NULL, NULL);
    if (st == IceProcessMessagesIOError) {
        struct conn *cc = conn_by_ice(ice);
        if (cc)
            conn_close(cc, "EOF / I/O error");
        return;
    }
    /* Here libICE has already freed the connection, so the slot is only emptied; closing it again
       would use freed memory. After an I/O error, by contrast, closing is left to the caller. */
    if (st == IceProcessMessagesConnectionClosed) {
        struct conn *cc = conn_by_ice(ice);
        if (cc)
            conn_forget(cc);
        return;
    }
    struct conn *cc = conn_by_ice(ice);
    if (!cc)
        return;
    IceConnectStatus cs = IceConnectionStatus(ice);
    if (cs == IceConnectRejected || cs == IceConnectIOError)
        conn_close(cc, cs == IceConnectRejected ? "ICE connection rejected" : "ICE I/O error");
}

static int all_initial_done(void)
{
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state == C_OPEN && G.conns[i].initial_pending)
            return 0;
    return 1;
}

/* Also true when no client is left, which takes a run whose client has disconnected on to the next
   phase without waiting for the deadline. */
static int all_saves_done(void)
{
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state == C_OPEN && G.conns[i].save_pending)
            return 0;
    return 1;
}

/* Asks every registered client to save for a shutdown. With none registered, the phase changes all
   the same: the next pass finds no save pending, goes on to send_die and waits for the child to
   exit. */
static void start_save(void)
{
    int n = 0;
    for (int i = 0; i < MAX_CONNS; i++) {
        struct conn *c = &G.conns[i];
        if (c->state != C_OPEN || !c->client_id)
            continue;
        /* Set for each client before main looks at the phase again; all_saves_done would otherwise
           report success at once. */
        c->save_pending = 1;
        c->phase2_wanted = c->phase2_sent = 0;
        send_save_yourself(c, G.save_type, True, G.interact_style, G.fast);
        say("save-yourself sent client=%d (type=%s shutdown=1 interact=%s fast=%d)", c->num,
            save_type_name(G.save_type), interact_name(G.interact_style), G.fast);
        n++;
    }
    G.phase = PH_SAVING;
    G.phase_deadline = now() + G.timeout;
    if (!n)
        say("note: no registered client to send save-yourself to");
}

/* Tells the registered clients to go and starts the wait for the child's exit, with a new time
   limit even if nobody was left to tell. */
static void send_die(void)
{
    int n = 0;
    for (int i = 0; i < MAX_CONNS; i++) {
        struct conn *c = &G.conns[i];
        if (c->state != C_OPEN || !c->client_id)
            continue;
        SmsDie(c->sms);
        IceFlush(c->ice);
        say("die sent client=%d", c->num);
        n++;
    }
    if (!n)
        say("die not sent: no client connected any more");
    G.die_sent = n > 0;
    G.phase = PH_WAIT_EXIT;
    G.phase_deadline = now() + G.timeout;
}

/* Ends the shutdown properly for the clients still connected, before main's teardown kills the
   child. */
static void send_shutdown_cancelled(void)
{
    for (int i = 0; i < MAX_CONNS; i++) {
        struct conn *c = &G.conns[i];
        if (c->state != C_OPEN || !c->client_id)
            continue;
        SmsShutdownCancelled(c->sms);
        IceFlush(c->ice);
        say("shutdown-cancelled sent client=%d", c->num);
    }
}

int main(int argc, char **argv)
{
    clock_gettime(CLOCK_MONOTONIC, &G.t0);
    for (int i = 0; i < MAX_CONNS; i++)
        G.conns[i].fd = -1;
    setvbuf(stdout, NULL, _IOLBF, 0);
    if (parse_args(argc, argv) < 0) {
        usage(stderr);
        return 1;
    }

    /* Writing to a client that has gone then fails with an error that libICE reports, instead of
       ending the manager. */
    signal(SIGPIPE, SIG_IGN);
    sigset_t mask;
    sigemptyset(&mask);
    sigaddset(&mask, SIGCHLD);
    sigaddset(&mask, SIGUSR1);
    sigaddset(&mask, SIGINT);
    sigaddset(&mask, SIGTERM);
    sigaddset(&mask, SIGHUP);
    /* The signals have to be blocked for signalfd to deliver them. Doing this before the fork
       means that not even a child that ends at once goes unnoticed. */
    sigprocmask(SIG_BLOCK, &mask, &old_mask);
    sfd = signalfd(-1, &mask, SFD_CLOEXEC | SFD_NONBLOCK);
    if (sfd < 0) {
        perror("xsmp_end_session: signalfd");
        return 1;
    }

    /* Installed before the first connection, so that no error reaches the library's default
       handlers. */
    IceSetIOErrorHandler(ice_io_error);
    IceSetErrorHandler(ice_error);
    SmsSetErrorHandler(sms_error);
    IceAddConnectionWatch(ice_watch, NULL);

    char err[256] = "";
    if (!SmsInitialize("xsmp_end_session", "1.0", new_client, NULL, host_auth, sizeof err, err)) {
        fprintf(stderr, "xsmp_end_session: SmsInitialize failed: %s\n", err);
        return 1;
    }
    /* Has to come before IceListenForConnections, which opens the transports. */
    _IceTransNoListen("tcp"); /* local (unix socket) transport only */
    int nlisten = 0;
    IceListenObj *lobjs = NULL;
    if (!IceListenForConnections(&nlisten, &lobjs, sizeof err, err) || nlisten <= 0) {
        fprintf(stderr, "xsmp_end_session: IceListenForConnections failed: %s\n", err);
        return 1;
    }
    IceListenObj local[16];
    int nlocal = 0;
    for (int i = 0; i < nlisten; i++) {
        IceSetHostBasedAuthProc(lobjs[i], host_auth);
        set_cloexec(IceGetListenConnectionNumber(lobjs[i]));
        char *s = IceGetListenConnectionString(lobjs[i]);
        vsay("listening on %s", s ? s : "?");
        /* Only local addresses are offered to the child and polled: an entry starting with
           "local/" or "unix/" is kept, one starting with "tcp/" is not. The limit is the size of
           local. */
        if (s && (!strncmp(s, "local/", 6) || !strncmp(s, "unix/", 5)) && nlocal < 16)
            local[nlocal++] = lobjs[i];
        free(s);
    }
    if (!nlocal) {
        fprintf(stderr, "xsmp_end_session: no local ICE transport available\n");
        IceFreeListenObjs(nlisten, lobjs);
        return 1;
    }
    char *netids = IceComposeNetworkIdList(nlocal, local);
    say("listening SESSION_MANAGER=%s", netids);

    G.child = start_child(netids);
    if (G.child < 0) {
        IceFreeListenObjs(nlisten, lobjs);
        free(netids);
        return 1;
    }
    say("child started pid=%ld: %s%s", (long)G.child, G.cmd[0], G.cmd[1] ? " ..." : "");
    say("manager pid=%ld (SIGUSR1 triggers the session end)", (long)getpid());

    G.phase = PH_WAIT_REGISTER;
    G.phase_deadline = now() + G.timeout;
    /* A negative value means that no delay is running; with the stdin and signal triggers it stays
       so. */
    G.trigger_at = -1;
    int rc = -1;
    const char *fail = NULL;
    char failbuf[256];
    int stdin_open = G.use_stdin;
    /* Negative until the child has been reaped, then the time at which the loop stops waiting for
       its connections to close. */
    double exit_grace = -1;

    while (rc < 0) {
        /* ---- state transitions that do not need I/O */
        if (G.phase == PH_WAIT_REGISTER && G.any_registered && all_initial_done()) {
            G.phase = PH_WAIT_TRIGGER;
            if (G.delay >= 0) {
                G.trigger_at = now() + G.delay;
                /* One second beyond the trigger, so the deadline cannot come first: ready at 3.0
                   with a delay of 1 triggers at 4.0, and only 5.0 would be a timeout. */
                G.phase_deadline = G.trigger_at + 1;
                say("ready; session end in %.3gs", G.delay);
            } else {
                G.phase_deadline = now() + G.trigger_timeout;
                say("ready; waiting for %s", G.use_stdin ? "a line on stdin or SIGUSR1" : "SIGUSR1");
            }
        }
        if (G.phase == PH_WAIT_TRIGGER && G.trigger_at >= 0 && now() >= G.trigger_at) {
            say("trigger: delay elapsed");
            start_save();
        }
        if (G.phase == PH_SAVING && all_saves_done()) {
            /* Looked at before Die is sent, because a cancelled shutdown must not end the clients. */
            if (G.cancelled) {
                send_shutdown_cancelled();
                snprintf(failbuf, sizeof failbuf, "the client cancelled the shutdown (InteractDone cancel-shutdown=True)");
                fail = failbuf;
                rc = 3;
                break;
            }
            send_die();
        }
        if (G.child_reaped) {
            if (G.phase == PH_WAIT_REGISTER) {
                fail = "child exited before it registered with the session manager (not a Qt xcb app? QT_QPA_PLATFORM?)";
                rc = 4;
                break;
            }
            if (G.phase == PH_WAIT_TRIGGER) {
                fail = "child exited before the session end was triggered";
                rc = 4;
                break;
            }
            if (G.phase == PH_SAVING && exit_grace < 0) {
                say("note: child exited during save-yourself%s", G.save_closed_without_done ? " without SaveYourselfDone" : "");
            }
            /* give libICE a moment to see EOF on the sockets */
            if (count_open() == 0 || (exit_grace >= 0 && now() >= exit_grace)) {
                rc = 0;
                break;
            }
            /* The child can be reaped before the end of its sockets has been read. One more second
               lets process_conn close them properly; after that the run counts as finished with
               connections still open. */
            if (exit_grace < 0)
                exit_grace = now() + 1.0;
        }
        /* ---- deadlines */
        double t = now();
        if (t >= G.phase_deadline) {
            if (G.phase == PH_WAIT_REGISTER)
                snprintf(failbuf, sizeof failbuf, "timeout after %gs: %s", G.timeout,
                         G.any_registered ? "no SaveYourselfDone for the initial save-yourself"
                         : G.nconns_seen ? "the client connected but did not register"
                         : "the client did not connect (SESSION_MANAGER ignored? not Qt/xcb?)");
            else if (G.phase == PH_WAIT_TRIGGER)
                snprintf(failbuf, sizeof failbuf, "timeout after %gs waiting for the trigger", G.trigger_timeout);
            else if (G.phase == PH_SAVING)
                snprintf(failbuf, sizeof failbuf, "timeout after %gs: no SaveYourselfDone from the client", G.timeout);
            else
                snprintf(failbuf, sizeof failbuf, "timeout after %gs: the child did not exit after Die", G.timeout);
            fail = failbuf;
            rc = 2;
            break;
        }
        /* The poll lasts until the nearest of the phase deadline, the delay trigger and the end of
           the grace time, so that each is noticed without regular wake-ups. */
        double wait = G.phase_deadline - t;
        if (G.trigger_at >= 0 && G.phase == PH_WAIT_TRIGGER && G.trigger_at - t < wait)
            wait = G.trigger_at - t;
        if (exit_grace >= 0 && exit_grace - t < wait)
            wait = exit_grace - t;
        if (wait < 0)
            wait = 0;

        /* ---- poll */
        struct pollfd pfd[2 + 16 + MAX_CONNS];
        /* pconn and plo run parallel to pfd and tell what each descriptor is. The sizes add up the
           most there can be: signalfd and stdin, 16 listeners and all slots. */
        struct conn *pconn[2 + 16 + MAX_CONNS];
        IceListenObj plo[2 + 16 + MAX_CONNS];
        int n = 0;
        pfd[n] = (struct pollfd){ .fd = sfd, .events = POLLIN };
        pconn[n] = NULL; plo[n] = NULL; n++;
        int stdin_idx = -1;
        /* stdin is polled only in this phase. A line sent too early stays unread in the pipe and
           triggers as soon as the client is ready. */
        if (stdin_open && G.phase == PH_WAIT_TRIGGER) {
            stdin_idx = n;
            pfd[n] = (struct pollfd){ .fd = 0, .events = POLLIN };
            pconn[n] = NULL; plo[n] = NULL; n++;
        }
        for (int i = 0; i < nlocal; i++) {
            pfd[n] = (struct pollfd){ .fd = IceGetListenConnectionNumber(local[i]), .events = POLLIN };
            pconn[n] = NULL; plo[n] = local[i]; n++;
        }
        for (int i = 0; i < MAX_CONNS; i++) {
            if (G.conns[i].state == C_FREE)
                continue;
            pfd[n] = (struct pollfd){ .fd = G.conns[i].fd, .events = POLLIN };
            pconn[n] = &G.conns[i]; plo[n] = NULL; n++;
        }
        /* The cast cuts off fractions, so 1 ms is added: 0.4 ms left gives 1 and not 0, which
           would make the loop spin until the deadline. */
        int pr = poll(pfd, n, (int)(wait * 1000) + 1);
        if (pr < 0) {
            if (errno == EINTR)
                continue;
            perror("xsmp_end_session: poll");
            fail = "poll failed";
            rc = 1;
            break;
        }
        if (pfd[0].revents & POLLIN) {
            struct signalfd_siginfo si;
            /* The descriptor does not block, so this reads until no signal is left. Several
               SIGCHLDs may arrive as one, which is enough for reap. */
            while (read(sfd, &si, sizeof si) == (ssize_t)sizeof si) {
                if (si.ssi_signo == SIGCHLD) {
                    reap(0);
                } else if (si.ssi_signo == SIGUSR1) {
                    if (G.phase == PH_WAIT_TRIGGER) {
                        say("trigger: SIGUSR1");
                        start_save();
                    } else {
                        say("SIGUSR1 ignored (not waiting for a trigger)");
                    }
                } else {
                    snprintf(failbuf, sizeof failbuf, "interrupted by signal %d", (int)si.ssi_signo);
                    fail = failbuf;
                    rc = 5;
                }
            }
            if (rc >= 0)
                break;
        }
        if (stdin_idx >= 0 && (pfd[stdin_idx].revents & (POLLIN | POLLHUP | POLLERR))) {
            char buf[512];
            ssize_t r = read(0, buf, sizeof buf);
            if (r <= 0)
                stdin_open = 0;
            /* Checked again because SIGUSR1 may have started the save earlier in this same pass,
               and a second start would send SaveYourself twice. */
            if (G.phase == PH_WAIT_TRIGGER) {
                say("trigger: %s", r > 0 ? "line on stdin" : "EOF on stdin");
                start_save();
            }
        }
        for (int i = 1; i < n; i++) {
            if (!pfd[i].revents || i == stdin_idx)
                continue;
            if (plo[i]) {
                accept_on(plo[i]);
            } else if (pconn[i] && pconn[i]->state != C_FREE && pconn[i]->fd == pfd[i].fd) {
                /* Work on an earlier entry may have emptied this slot since the poll; the state
                   and descriptor are compared above so that an outdated event is dropped. */
                process_conn(pconn[i]);
            }
        }
    }

    /* ---- teardown */
    if (rc != 0)
        kill_child_group();
    else if (!G.child_reaped)
        reap(1);
    /* Runs after the child has been dealt with. If saving timed out, the phase is still PH_SAVING,
       so conn_close adds its note about the missing SaveYourselfDone here too. */
    for (int i = 0; i < MAX_CONNS; i++)
        if (G.conns[i].state != C_FREE)
            conn_close(&G.conns[i], "manager exiting");
    if (rc == 0)
        kill_child_group(); /* only leftovers of the group, if any */
    IceFreeListenObjs(nlisten, lobjs);
    free(netids);
    close(sfd);

    /* Checked only for an otherwise successful run, so --strict never hides another failure code.
       An exit status of 1 and death by a signal both give 6. */
    if (rc == 0 && G.strict &&
        !(G.child_reaped && WIFEXITED(G.child_status) && WEXITSTATUS(G.child_status) == 0)) {
        fail = "child did not exit cleanly (--strict)";
        rc = 6;
    }
    if (rc == 0) {
        /* Three endings count as success: the connection closed without SaveYourselfDone, the
           child exited after Die, or it ended in the save before Die could be sent. */
        say("done: child exited %s", G.save_closed_without_done
            ? "during save-yourself (its connection closed without SaveYourselfDone)"
            : G.die_sent ? "after die" : "during save-yourself");
    } else {
        fprintf(stderr, "xsmp_end_session: FAILED: %s\n", fail ? fail : "unknown error");
    }
    return rc;
}
