#pragma once
// The NUV agent's answer to the messages its collector takes from the session: the attach,
// detach and resolve messages of the data-object layer and the command texts of consoles,
// tools and other agents.
//
// Commands that change a definition or stop the agent ask the sender's QOR who the sender is
// (tagent/sender.h) before anything is done: SHUTDOWN needs the admin capability (the agent's
// own server may always stop it), CREATE, ALTER and DELETE ENTITY the config capability. A
// refused command is answered with an error status array (122) and changes nothing.
//
// Status locations: module 10, function 20 (the handler and its commands).
#include "nuv/collector.h"
#include "tmsg/session.h"

// 1 when the message was handled (also when an error reply was sent), 0 when it is not the
// agent's (it goes on to the common answer), -1 when the delivery check failed or a reply
// could not be sent (the status stack says why). The message stays the caller's.
int TNUV_HandleMessage(HTSESS session, TIPC_MSG* message, COLLDATA* data);
