// The queue channel: while programs run, the processes their commands
// start reach the process's queues (SESSION and named ones) through a
// Unix-domain socket in a private directory, named to children by the
// environment variable NREXX_QUEUE. The rxqueue filter speaks to it.
//
// The channel opens with the first command a program runs through the
// command processor and closes when the last running program of the process
// ends (or the process exits). Setting NREXX_QUEUE_CHANNEL=off keeps it
// closed. Only processes of the same user are served.
#pragma once
#include <sys/types.h>

// Open the channel if it is not open (and not switched off); sets
// NREXX_QUEUE. Safe to call from any thread.
void openQueueChannel();

// Close the channel: the server stops, the socket and its directory are
// removed and NREXX_QUEUE is unset. Clients still connected are dropped.
void closeQueueChannel();

// Remove the socket and its directory only: for a process ending on a
// signal (async-signal-safe).
void removeQueueChannelFiles();

// Whether a peer of the given user id may use the channel.
bool queuePeerAllowed(int socket, uid_t owner);
