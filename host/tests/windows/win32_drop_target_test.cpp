// The window's drop target, driven as the system's drag loop drives it: files offered in the file-drop
// format, the pointer's position in the window, and the window events each phase reports.

#include <gtest/gtest.h>

#include <windows.h>

#include <ole2.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/utf.hpp"
#include "framework/win32/drag_events.hpp"
#include "framework/win32/drop_target.hpp"
#include "win32_dragged_files.hpp"

namespace qv::framework::win32 {
namespace {

using nlohmann::json;

// Each test gets its own window, target and event log. The target's callback appends every report
// to `events_` as JSON, so a test can compare what was reported, and in which order, with one
// literal.
class DropTarget : public ::testing::Test {
 protected:
  void SetUp() override {
    // OLE drag and drop needs OLE initialised on this thread, so this comes first. SUCCEEDED also
    // accepts S_FALSE (already initialised), which needs its matching OleUninitialize just the
    // same.
    ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
    // SetUp runs for each test, but a class name can be registered only once per process; the
    // static initialiser runs once and keeps the result for later tests.
    static const bool registered = [] {
      WNDCLASSEXW window_class{};
      window_class.cbSize = sizeof window_class;
      window_class.lpfnWndProc = &::DefWindowProcW;
      window_class.hInstance = ::GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"QvDropTestWindow";
      return ::RegisterClassExW(&window_class) != 0;
    }();
    ASSERT_TRUE(registered);
    // The window is placed away from the screen's origin, so screen and client coordinates differ
    // and a missing conversion would show in the reported positions.
    window_ = ::CreateWindowExW(0, L"QvDropTestWindow", L"drop", WS_OVERLAPPEDWINDOW, 137, 91, 640, 480, nullptr,
                                nullptr, ::GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(window_, nullptr);
    // The callback captures the fixture, so the target must not report after the fixture is gone;
    // TearDown drops the reference held here.
    target_ = FileDropTarget::make(window_, [this](const WindowEvent& event) {
      events_.push_back({{"event", event.name}, {"payload", event.payload}});
    });
  }
  void TearDown() override {
    // TearDown runs even when an ASSERT in SetUp stopped early, hence the null checks. Target and
    // window go before OLE is shut down.
    if (target_ != nullptr) target_->Release();
    if (window_ != nullptr) ::DestroyWindow(window_);
    ::OleUninitialize();
  }

  // A point of the window's client area as the drag loop gives it: on the screen.
  POINTL screen(int x, int y) const {
    POINT point{x, y};
    ::ClientToScreen(window_, &point);
    return {point.x, point.y};
  }

  HWND window_ = nullptr;
  IDropTarget* target_ = nullptr;
  json events_ = json::array();
};

const std::vector<std::wstring> kFiles = {L"C:\\Users\\Test\\Imtihon savollari.pdf", L"D:\\\x0422\x0435\x0441\x0442\\b.png"};
// The same paths in UTF-8: each Cyrillic letter becomes two bytes, for example U+0422 becomes D0
// A2. A list of plain strings makes a JSON array, not an object.
const json kFilesUtf8 = {"C:\\Users\\Test\\Imtihon savollari.pdf", "D:\\\xD0\xA2\xD0\xB5\xD1\x81\xD1\x82\\b.png"};

TEST_F(DropTarget, FilesDraggedInMovedAndDroppedAreReportedWithPathsAndPosition) {
  DraggedData data(kFiles);
  // The effect goes in as what the source allows and comes back as what the target chose: three
  // are offered, only copy may return.
  DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
  ASSERT_EQ(target_->DragEnter(&data, MK_LBUTTON, screen(10, 20), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));

  effect = DROPEFFECT_COPY;
  target_->DragOver(MK_LBUTTON, screen(10, 20), &effect);  // resting: the system repeats, nothing new
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  target_->DragOver(MK_LBUTTON, screen(300, 200), &effect);
  effect = DROPEFFECT_COPY;
  // The drop point differs from the last move (300, 200), so the report must take its position
  // from this call.
  ASSERT_EQ(target_->Drop(&data, MK_LBUTTON, screen(301, 202), &effect), S_OK);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_COPY));
  target_->DragLeave();  // after a drop the drag is over: no further report

  // Six calls, three events: the resting move and the late leave add nothing.
  EXPECT_EQ(events_, json::array({
                         {{"event", "qorvelan://drag-enter"},
                          {"payload", {{"paths", kFilesUtf8}, {"position", {{"x", 10}, {"y", 20}}}}}},
                         {{"event", "qorvelan://drag-over"}, {"payload", {{"position", {{"x", 300}, {"y", 200}}}}}},
                         {{"event", "qorvelan://drag-drop"},
                          {"payload", {{"paths", kFilesUtf8}, {"position", {{"x", 301}, {"y", 202}}}}}},
                     }))
      << events_.dump(1);
}

TEST_F(DropTarget, FilesDraggedAwayAgainReportLeave) {
  DraggedData data({L"C:\\a.txt"});
  DWORD effect = DROPEFFECT_COPY;
  // A point left of the client area stays negative in the report; it is not clamped to 0.
  target_->DragEnter(&data, MK_LBUTTON, screen(-5, 3), &effect);
  target_->DragLeave();
  target_->DragLeave();  // a second leave without an enter reports nothing
  ASSERT_EQ(events_.size(), 2u) << events_.dump(1);
  EXPECT_EQ(events_[0]["payload"]["position"], json({{"x", -5}, {"y", 3}}));
  EXPECT_EQ(events_[1], json({{"event", "qorvelan://drag-leave"}, {"payload", nullptr}}));
}

TEST_F(DropTarget, ADragWithoutFilesIsRefusedAndNeverReported) {
  // With no paths the data object offers only text.
  DraggedData text({});
  DWORD effect = DROPEFFECT_COPY;
  target_->DragEnter(&text, MK_LBUTTON, screen(1, 1), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  // Reset before each call, so that DROPEFFECT_NONE afterwards can only have been written by the
  // target.
  effect = DROPEFFECT_COPY;
  target_->DragOver(MK_LBUTTON, screen(50, 60), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  effect = DROPEFFECT_COPY;
  target_->Drop(&text, MK_LBUTTON, screen(50, 60), &effect);
  EXPECT_EQ(effect, static_cast<DWORD>(DROPEFFECT_NONE));
  target_->DragLeave();
  EXPECT_TRUE(events_.empty()) << events_.dump(1);
}

TEST_F(DropTarget, RegistrationLastsAsLongAsItsOwner) {
  {
    auto registration = DropTargetRegistration::register_on(window_, target_);
    ASSERT_TRUE(registration) << registration.error();
    // A window holds one drop target at a time, so this refusal proves that the registration is in
    // force.
    EXPECT_EQ(::RegisterDragDrop(window_, target_), DRAGDROP_E_ALREADYREGISTERED);
    // Moving hands the registration on without revoking it.
    DropTargetRegistration moved = std::move(*registration);
    EXPECT_EQ(::RegisterDragDrop(window_, target_), DRAGDROP_E_ALREADYREGISTERED);
  }
  // Success here means the window was free again. This registration has no owner object, so it is
  // revoked by hand.
  EXPECT_EQ(::RegisterDragDrop(window_, target_), S_OK) << "revoked when its owner went";
  ::RevokeDragDrop(window_);
}

TEST(DragEvents, EachPhaseCarriesWhatAPageNeeds) {
  const DragState drag{.paths = {"C:\\a b.txt"}, .x = 4, .y = -2};
  EXPECT_EQ(drag_event(DragPhase::enter, drag).payload,
            json({{"paths", json::array({"C:\\a b.txt"})}, {"position", {{"x", 4}, {"y", -2}}}}));
  EXPECT_EQ(drag_event(DragPhase::over, drag).payload, json({{"position", {{"x", 4}, {"y", -2}}}}));
  EXPECT_EQ(drag_event(DragPhase::drop, drag).payload,
            json({{"paths", json::array({"C:\\a b.txt"})}, {"position", {{"x", 4}, {"y", -2}}}}));
  // Leave carries no payload even though the state still holds paths and a position.
  EXPECT_TRUE(drag_event(DragPhase::leave, drag).payload.is_null());
  EXPECT_TRUE(takes_drag(drag));
  EXPECT_FALSE(takes_drag(DragState{}));
}

}  // namespace
}  // namespace qv::framework::win32
