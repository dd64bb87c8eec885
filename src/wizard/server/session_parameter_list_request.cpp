/*
 * Retrieves the four parameter lists in one blocking call and reports start and end to the message
 * target. ServerParameterLists does the transfer, so the session and connect helpers of the base
 * class are not used here.
 */
#include "server/session_parameter_list_request.h"

#include "platform/win/win_types.h"
#include "server/server_parameter_lists.h"

namespace wizard {

SessionParameterListRequest::SessionParameterListRequest(std::shared_ptr<const ServerConnectionSettings> settings,
                                                         std::shared_ptr<ServerMessageTarget> target,
                                                         const ServerEntry& entry, std::wstring sessionId,
                                                         std::shared_ptr<ApplicationLog> log)
    : ServerRequest(std::move(settings), std::move(target)),
      entry_(entry.withAccessSettings()),
      sessionId_(std::move(sessionId)),
      log_(std::move(log)) {}

RequestResult SessionParameterListRequest::run() {
  target().postProgress(0, kStateRunning);
  ServerParameterLists lists(log_);
  // The callback passes on the base class's cancel flag during the retrieval.
  if (!lists.retrieve(*entry_, sessionId_, 0, [this] { return cancelled(); })) {
    errorText_ = lists.errorText();
    target().postProgress(100, kStateFailed);
    return E_FAIL;
  }
  // Stored before the final state is posted, so the lists are complete when the target learns of
  // it.
  databases_ = lists.databases();
  enzymes_ = lists.enzymes();
  taxonomies_ = lists.taxonomies();
  modifications_ = lists.modifications();
  target().postProgress(100, kStateFinished);
  return kRequestOk;
}

}  // namespace wizard
