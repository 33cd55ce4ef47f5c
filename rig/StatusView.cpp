#include "rig/StatusView.h"

#include <algorithm>

#include "console/SwitchGrammar.h"
#include "rig/Modes.h"
#include "rig/Status.h"
#include "screen/StatusPanel.h"

namespace talvor {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
// How closely the clock follows the turn of the second, and how soon it looks
// again when a turn it expected has not come.
constexpr int64_t kClockPrecisionNs = 20'000'000;
constexpr int64_t kClockRetryNs = 50'000'000;
// A picture taught this recently stands for a refresh: a little longer than
// the idle refresh's period, so that a client tuning steadily is not met by
// a poll between two of its requests.
constexpr int64_t kTaughtStandsNs = 1'500'000'000;

PanelStyle StyleOf(const Console& con) { return PanelStyle{con.scheme, con.colorEnabled}; }

PanelFields FieldsOf(const RigStatus& st, const RigSpec& rigSpec, StationNotes& notes) {
  PanelFields f;
  f.offset = st.offset;
  f.offsetHz = st.offsetHz;
  f.ritEnabled = st.ritEnabled;
  f.xitEnabled = st.xitEnabled;
  f.channel = TwoDigits(st.channel);
  f.transmitting = st.transmitting;
  f.modeName = std::string(ModeName(st.mode, rigSpec));
  f.amfm = st.mode == '4' || st.mode == '5';
  f.vfoFunction = st.vfoFunction;
  f.scanning = st.scanning;
  f.split = st.split;
  f.vfoA = st.vfoA;
  f.vfoB = st.vfoB;
  f.memoryFreq = st.memoryFreq;
  f.frequencyKHz = st.frequency / 1000;
  f.stationNote = notes.FirstNote(st.channel);
  return f;
}

// Narrows down where in the monotonic clock the wall clock's second turns over.
// A turn seen now happened after the previous check; from one second to the
// next the window only shrinks, so after a few seconds the clock is written
// within kClockPrecisionNs of the turn and wakes about once a second.
void ObserveSecond(StatusView::ClockPhase& p, int64_t now, std::time_t t) {
  if (t != p.second) {
    int64_t earliest = p.lastCheckNs;
    if (p.second == -1)
      earliest = now - kSecondNs;
    else if (t == p.second + 1)
      earliest = std::max(earliest, p.earliestNs + kSecondNs);
    p.second = t;
    p.earliestNs = std::min(earliest, now);
    p.latestNs = now;
  }
  p.lastCheckNs = now;
}

int64_t NextClockCheck(const StatusView::ClockPhase& p, int64_t now) {
  int64_t early = p.earliestNs + kSecondNs, late = p.latestNs + kSecondNs;
  int64_t next = late;
  if (late - early > kClockPrecisionNs) {
    int64_t middle = early + (late - early) / 2;
    if (now < middle) next = middle;
  }
  return next > now ? next : now + kClockRetryNs;
}

}  // namespace

void StatusView::DrawFrameOn(bool wholeScreen) {
  scale_ = ComputeScale(rig_.rigSpec.minRxFreq, rig_.rigSpec.maxRxFreq);
  // The frame is drawn on a cleared panel: every field goes again, and the
  // stored frequencies are read anew for it.
  rig_.state.Forget();
  drawn_.reset();
  talvor::DrawFrame(rig_.con.screen, StyleOf(rig_.con), rig_.rigSpec.name, scale_.scaleStart,
                    scale_.kHzPerCell, wholeScreen ? FrameArea::WholeScreen : FrameArea::PanelOnly);
}

void StatusView::DrawFrame() { DrawFrameOn(true); }

void StatusView::Update(bool poll) {
  Console& con = rig_.con;
  TextScreen& s = con.screen;
  UpdateHold hold(s);
  const PanelStyle style = StyleOf(con);
  BeginRefresh(s, style);
  // While a client keeps the rig's state taught (its sets, the server's IF
  // answers), the panel shows that picture and leaves the line to the
  // client, instead of asking the rig again at every refresh.
  if (poll && rig_.state.TaughtWithin(kTaughtStandsNs))
    idleTimer_.StartTimer();
  else if (poll)
    PollStatus(rig_);
  PanelCursor cursor = EnterPanel(s);
  std::time_t now = con.wallClock();
  ObserveSecond(clockPhase_, con.clock.NowNs(), now);
  WriteClock(s, style, ClockText(now));
  PanelFields fields = Fields();
  const uint64_t forgotten = rig_.state.Forgotten();
  if (!drawn_ || drawnAfterForgetting_ != forgotten || !(*drawn_ == fields)) {
    WriteFields(s, style, scale_, fields);
    drawn_ = std::move(fields);
    drawnAfterForgetting_ = forgotten;
  }
  LeavePanel(s, style, cursor);
}

PanelFields StatusView::Fields() const { return FieldsOf(rig_.state.Status(), rig_.rigSpec, notes_); }

void StatusView::Refresh() { Update(true); }

void StatusView::ShowLastStatus() { Update(false); }

void StatusView::ForceRefresh() {
  rig_.state.Forget();
  Refresh();
}

void StatusView::Follow(Reaction reaction) {
  // The commands that read the status without polling find the change.
  if (reaction == Reaction::RigChanged && !shown_) {
    PollStatus(rig_);
    return;
  }
  Panel::Follow(reaction);
}

void StatusView::Redraw() {
  DrawFrame();
  // The command area starts empty with the cursor at its top left, however
  // tall the screen: the refresh gives the cursor back where it finds it.
  TextScreen& s = rig_.con.screen;
  s.Window(1, kCommandAreaTop, TextScreen::kColumns, s.Rows());
  Refresh();
}

void StatusView::Recolor() {
  DrawFrameOn(false);
  Refresh();
}

int64_t StatusView::TickClock() {
  Console& con = rig_.con;
  int64_t nowNs = con.clock.NowNs();
  std::time_t now = con.wallClock();
  ObserveSecond(clockPhase_, nowNs, now);
  if (shown_) {
    TextScreen& s = con.screen;
    std::string text = ClockText(now);
    if (ShownClock(s) != text) {
      // Same cells as a refresh writes them, without touching cursor or poll.
      const PanelStyle style = StyleOf(con);
      uint8_t attr = s.TextAttr();
      if (style.colorEnabled) s.TextBackground(style.scheme[Element::InfoBack]);
      WriteClock(s, style, text);
      s.SetTextAttr(attr);
    }
  }
  return NextClockCheck(clockPhase_, nowNs);
}

void CmdInformation(StatusView& view, const CommandLine& cmd) {
  Console& con = view.rig().con;
  RunSwitch(ClassifySwitch(cmd.param1),
            {.stateForQuery = [&view] { return view.Shown(); },
             .stateForToggle = {},
             .report = [&](bool on) { ReportSwitchState(con, cmd, on); },
             // Switching is silent: the panel appearing or going is the report.
             .turn =
                 [&](bool on) {
                   view.SetShown(on);
                   if (on)
                     con.Tell(Reaction::ScreenUsed);
                   else
                     con.UseWholeScreen();
                 },
             .refused = {},
             .after = {},
             .other = [&con] { con.WriteLn(con.Msg(Message::SwitchParameters)); }});
}

}  // namespace talvor
