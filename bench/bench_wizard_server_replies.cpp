// What the wizard's server requests cost against a misbehaving server (the loopback peer
// tests/peers/hostile_server_peer.py): a version check answered with a huge reply, and
// parameter lists with millions of database lines. Run one case under /usr/bin/time -v to see
// its peak memory, e.g. --benchmark_filter=VersionCheckReply/64.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "../tests/peers/peer_process.h"
#include "app/application_log.h"
#include "app/wizard_context.h"
#include "pal/code_cvt.h"
#include "server/parameter_list_request.h"
#include "server/server_entry.h"

namespace {

const std::string kTemp = "/tmp/halvorn-bench-wizard";

void VersionCheckReply(benchmark::State& state) {
  halvorn_test::PeerProcess peer("hostile_server_peer.py", kTemp);
  const std::string bytes = std::to_string(state.range(0) << 20);
  for (auto _ : state) {
    wizard::WizardContext context;
    context.log = std::make_shared<wizard::ApplicationLog>();
    wizard::ServerEntry entry(PAL::fromUtf8(peer.baseUrl() + "/big/" + bytes + "/cgi/"));
    entry.setAccessMode(0);
    benchmark::DoNotOptimize(entry.checkVersion(context));
    state.counters["log_chars"] = static_cast<double>(context.log->text().size());
  }
}
BENCHMARK(VersionCheckReply)->Arg(1)->Arg(64)->Arg(128)->Iterations(1)->Unit(benchmark::kMillisecond);

void ParameterListLines(benchmark::State& state) {
  halvorn_test::PeerProcess peer("hostile_server_peer.py", kTemp);
  for (auto _ : state) {
    auto settings = std::make_shared<wizard::ServerConnectionSettings>();
    settings->serverUrl = PAL::fromUtf8(peer.baseUrl() + "/manydb/" + std::to_string(state.range(0)) + "/cgi");
    settings->accessType = 2;
    wizard::ParameterListRequest request(settings, std::make_shared<wizard::ServerMessageTarget>(nullptr));
    state.counters["result"] = static_cast<double>(static_cast<uint32_t>(request.run()));
    state.counters["databases"] = static_cast<double>(request.databases().size());
  }
}
BENCHMARK(ParameterListLines)->Arg(1000)->Arg(22369621)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
