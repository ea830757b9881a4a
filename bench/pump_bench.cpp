// The console's session pump against a plain loop over the same messages: result messages of
// one data object taken off the session and handed to the data object, by the main frame's
// timer handler (called directly, SendMessage(frame, WM_TIMER, id), with no limit of messages
// or time per tick) and by a loop of TSESS_GetMessage and TDATA_ProcessMessage. A scripted
// QOR in this process (the data objects' test peer) sends each batch of results, closed by a
// command no data object takes; a batch is timed from the moment all of it is in the
// session's queue to the moment the marker is reached, so both sides do the same work:
// take each message off the queue and hand it to the data object.
//
//   figure: pump_results N msg/s        figure: direct_results N msg/s
//   ratio: pump_results_vs_direct R     (goal: at least 0.8)
#include <stdlib.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench_util.h"
#include "data_object_peer.h"
#include "tmsg/data_object.h"
#include "tmsg/session.h"
#include "vzk/ui/message.h"
#include "vzkmon/console_app.h"
#include "vzkmon/main_frame.h"

namespace {

using bench::Clock;

constexpr int32_t kRowLength = 24;
const std::vector<dotest::Col> kCols = {{"NAME", TSL_TYPE_STRING, 16, 0}, {"VALUE", TSL_TYPE_LONG, 4, 16},
                                        {"PHASE", TSL_TYPE_LONG, 4, 20}};
constexpr int kRows = 10;
constexpr long kMarkerType = TMSG_TYPE_COMMAND;  // a command no data object takes: the end of a batch

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "pump_bench: %s\n", why.c_str());
  std::exit(1);
}

std::vector<std::vector<unsigned char>> Rows(int32_t round) {
  std::vector<std::vector<unsigned char>> rows;
  for (int i = 0; i < kRows; ++i) {
    std::vector<unsigned char> r(kRowLength, 0);
    const std::string name = "row" + std::to_string(i);
    std::memcpy(r.data(), name.data(), name.size());
    const int32_t v = round * 10 + i, p = i % 3;
    std::memcpy(r.data() + 16, &v, 4);
    std::memcpy(r.data() + 20, &p, 4);
    rows.push_back(std::move(r));
  }
  return rows;
}

std::vector<unsigned char> Mark() { return {'M', 'A', 'R', 'K', 0}; }

long g_taken = 0;
void Count(HTDATA, long event) {
  if (event == TDATA_EVENT_DATA) ++g_taken;
}

class Console {
 public:
  Console(const std::string& db) : app_(db), frame_(db) {
    app_.SetMainFrame(&frame_);
    if (!frame_.LoadFrame("Zelko Varnosk")) Fail("no frame");
    session_ = TSESS_Allocate();
    TSESS_LOGIN l{};
    std::strcpy(l.loginId, "bench");
    std::strcpy(l.password, "bench");
    if (TSESS_Login(session_, peer_.ConnectString().c_str(), &l, TSESS_LOGIN_CLIENT, 5000) != 0) Fail("no login");
    app_.SetUpSession(session_, std::make_unique<CTarnCQOR>("Q1", 1, "1", peer_.ConnectString(), ""));
    TDATA_TARGET t;
    t.callback = Count;
    data_ = TDATA_Open(session_, "Q1.AG1.T", 2, "REFRESH=60", t, TDATA_NOTIFY_CALLBACK);
    if (TIPC_IsBadPointer(data_)) Fail("no data object");
    for (int i = 0; i < 500 && attach_.type == 0; ++i) {
      for (const auto& r : peer_.Commands())
        if (r.text.rfind("attach Q1.AG1.T", 0) == 0) attach_ = r;
      if (attach_.type == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (attach_.type == 0) Fail("no attach");
    peer_.Send(TMSG_TYPE_RESULTDICT, attach_.id, from_, attach_.from,
               dotest::ResultDict(dotest::Dict(kCols, {0}), dotest::Result({dotest::Block(0, kRowLength, Rows(0))})));
    peer_.Send(kMarkerType, attach_.id, from_, attach_.from, Mark());
    WaitBatch();
    Direct();
  }
  ~Console() { app_.SetMainFrame(nullptr); }

  // Queues a batch of results and its marker at the peer and waits until all of it is in
  // the session's queue.
  void QueueBatch(int count) {
    for (int i = 0; i < count; ++i)
      peer_.Send(TMSG_TYPE_RESULT, attach_.id, from_, attach_.from,
                 dotest::Result({dotest::Block(0, kRowLength, Rows(++round_))}));
    peer_.Send(kMarkerType, attach_.id, from_, attach_.from, Mark());
    WaitBatch();
  }
  // One pump tick: it drains the queue up to the marker, which ends it.
  void Pump() { vzk::ui::SendMessage(&frame_, vzk::ui::kWmTimer, frame_.GetTimerId()); }
  // The same messages in a plain loop.
  void Direct() {
    for (;;) {
      TIPC_MSG* m = TSESS_GetMessage(session_, TMSGQ_OLDEST, nullptr, 1, 1, 0);
      if (m == nullptr || TIPC_IsBadPointer(m)) return;
      if (TSESS_GetMessageType(m) == kMarkerType || TDATA_ProcessMessage(session_, m) <= 0) {
        TSESS_FreeMessage(m);
        return;
      }
    }
  }

 private:
  void WaitBatch() {
    for (int i = 0; i < 30000; ++i) {
      TIPC_MSG* m = TSESS_GetMessageOfType(session_, kMarkerType, 0, 1);
      if (m != nullptr && !TIPC_IsBadPointer(m)) return;
      TSESS_WaitForInput(session_, 10);
    }
    Fail("a batch did not arrive");
  }

  dotest::Peer peer_;
  ConsoleApp app_;
  CMainFrame frame_;
  HTSESS session_ = nullptr;
  HTDATA data_ = nullptr;
  dotest::Received attach_;
  TMSG_TRIPLE from_{{dotest::kQor, dotest::kAgentSession, 5}};
  int32_t round_ = 0;
};

// Messages a second over batches that add up to a block's time of taking them.
template <class Take>
double Rate(Console& c, int batch, Take&& take) {
  double secs = 0, messages = 0;
  do {
    c.QueueBatch(batch);
    const long before = g_taken;
    const auto t0 = Clock::now();
    take();
    secs += bench::Since(t0);
    if (g_taken - before != batch) Fail("a batch was not taken whole");
    messages += batch;
  } while (secs < bench::BlockSeconds());
  return messages / secs;
}

}  // namespace

int main(int argc, char** argv) {
  bench::Args args;
  args.Parse(argc, argv);
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication qt(argc, argv);
  char dir[] = "/tmp/pump_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) Fail("no folder");
  // The console's database: an hour between the frame's own ticks, no limits per tick.
  const std::string db = std::string(dir) + "/vzkccom.cfg";
  HCFG h = TSL_CfgOpen(db.c_str(), TSL_CFG_READWRITE);
  const int32_t hour = 3600000, zero = 0;
  TSL_CfgWrite(h, "Options/Communications", "TimerMsgsTimeout", T_LONG, 4, &hour);
  TSL_CfgWrite(h, "Options/Communications", "NumberMsgs", T_LONG, 4, &zero);
  TSL_CfgWrite(h, "Options/Communications", "ElapseTimeMsgs", T_LONG, 4, &zero);
  TSL_CfgWrite(h, "Options/Startup", "Banner", T_LONG, 4, &zero);
  TSL_CfgClose(h);
  {
    Console console(db);
    const int batch = args.quick ? 50 : 500;
    bench::Paired p(2);
    bench::AbbaRounds(p, 0, 1, args.quick ? 1 : 5, [&] { return Rate(console, batch, [&] { console.Pump(); }); },
                      [&] { return Rate(console, batch, [&] { console.Direct(); }); });
    std::printf("detail: batches of %d results of %d rows; ratio spread %.2f\n", batch, kRows, p.Spread(0, 1));
    std::printf("figure: pump_results %.0f msg/s\n", p.Rate(0));
    std::printf("figure: direct_results %.0f msg/s\n", p.Rate(1));
    std::printf("ratio: pump_results_vs_direct %.3f\n", p.Ratio(0, 1));
  }
  const std::string rm = std::string(dir);
  std::remove((rm + "/vzkccom.cfg").c_str());
  std::remove((rm + "/vzkccom.cfg.img").c_str());
  rmdir(dir);
  return 0;
}
