#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "platform/i3ipc/commands.hpp"
#include "platform/i3ipc/tree.hpp"
#include "platform/i3ipc/wire.hpp"

namespace lumbrex::platform::i3ipc {
namespace {

using nlohmann::json;

TEST(I3Wire, FramesRoundTripAndBadHeadersAreRefused) {
  const std::string m = encode(4, "{}");
  ASSERT_EQ(m.size(), kHeaderSize + 2);
  EXPECT_EQ(m.substr(0, 6), "i3-ipc");
  EXPECT_EQ(m.substr(6, 8), std::string("\x02\0\0\0\x04\0\0\0", 8)) << "little-endian";
  auto h = decode_header(m);
  ASSERT_TRUE(h);
  EXPECT_EQ(h->length, 2u);
  EXPECT_EQ(h->type, 4u);
  auto event = decode_header(encode(kWindowEvent, ""));
  ASSERT_TRUE(event);
  EXPECT_EQ(event->type, 0x80000003u);

  EXPECT_FALSE(decode_header("i3-ipc\x01")) << "short";
  EXPECT_FALSE(decode_header(std::string("i3-IPC") + std::string(8, '\0'))) << "magic";
  EXPECT_FALSE(decode_header(std::string("i3-ipc\xff\xff\xff\xff", 10) + std::string(4, '\0')))
      << "a length no reply has";
}

// i3 4.22's shape: a floating window inside its floating_con, tiled ones in a split, a workspace
// on no visible output, the scratchpad; and sway's: the floating window is the floating_con, with
// an app_id and a pid and no X id.
const char* const kTree = R"({
  "id": 1, "type": "root", "nodes": [
    {"id": 2, "type": "output", "name": "__i3", "nodes": [
      {"id": 3, "type": "con", "name": "content", "nodes": [
        {"id": 4, "type": "workspace", "name": "__i3_scratch", "nodes": [], "floating_nodes": [
          {"id": 5, "type": "floating_con", "nodes": [
            {"id": 6, "type": "con", "name": "hidden", "window": 600,
             "window_properties": {"class": "XTerm"},
             "rect": {"x": 1, "y": 2, "width": 300, "height": 200}}]}]}]}]},
    {"id": 10, "type": "output", "name": "screen", "nodes": [
      {"id": 11, "type": "dockarea", "nodes": [
        {"id": 12, "type": "con", "name": "i3bar", "window": 1200}]},
      {"id": 13, "type": "con", "name": "content", "nodes": [
        {"id": 14, "type": "workspace", "name": "1", "focus": [21, 16, 17],
         "nodes": [
           {"id": 16, "type": "con", "name": "left", "window": 1600,
            "window_properties": {"class": "XTerm"},
            "rect": {"x": 0, "y": 0, "width": 960, "height": 1080}},
           {"id": 17, "type": "con", "name": "right", "window": 1700,
            "rect": {"x": 960, "y": 0, "width": 960, "height": 1080}}],
         "floating_nodes": [
           {"id": 21, "type": "floating_con", "nodes": [
             {"id": 22, "type": "con", "name": "float", "window": 2200, "sticky": true,
              "border": "none", "geometry": {"x": 100, "y": 25, "width": 900, "height": 36},
              "rect": {"x": 10, "y": 20, "width": 500, "height": 300}}]}]},
        {"id": 30, "type": "workspace", "name": "2", "nodes": [
          {"id": 31, "type": "con", "name": "elsewhere", "window": 3100}],
         "floating_nodes": [
          {"id": 40, "type": "floating_con", "name": "native", "app_id": "foot", "pid": 4242,
           "nodes": [], "floating_nodes": [],
           "rect": {"x": 5, "y": 6, "width": 70, "height": 80}}]}]}]}]})";

TEST(I3Tree, EveryWindowWithWhereItIsFrontMostFirst) {
  const auto all = windows_of(json::parse(kTree), {"1"});
  std::vector<std::string> order;
  for (const Con& c : all) order.push_back(c.title);
  EXPECT_EQ(order,
            (std::vector<std::string>{"float", "left", "right", "native", "elsewhere", "hidden"}))
      << "floating first, then the focus order; hidden workspaces, then the scratchpad";

  const Con& f = all[0];
  EXPECT_EQ(f.con_id, 22);
  EXPECT_EQ(f.window, 2200u);
  EXPECT_TRUE(f.floating && f.visible && f.sticky && !f.scratchpad);
  EXPECT_EQ(f.border, "none");
  EXPECT_EQ(f.frame, (Rect{10, 20, 500, 300}));
  EXPECT_EQ(f.asked, (Rect{100, 25, 900, 36}));
  EXPECT_EQ(f.workspace, "1");
  EXPECT_EQ(f.output, "screen");
  EXPECT_EQ(hwnd_of(f), 2200) << "a window with an X id is named by it";

  EXPECT_EQ(all[1].app, "XTerm");
  EXPECT_FALSE(all[1].floating);
  EXPECT_FALSE(all[4].visible) << "workspace 2 is not shown";

  const Con& native = all[3];
  EXPECT_TRUE(native.floating);
  EXPECT_EQ(native.app, "foot");
  EXPECT_EQ(native.pid, 4242u);
  EXPECT_FALSE(native.window);
  EXPECT_EQ(hwnd_of(native), kConIdBase + 40) << "no X id: above every X id";
  EXPECT_EQ(find_con(all, kConIdBase + 40), &native);
  EXPECT_EQ(find_con(all, 40), nullptr);

  EXPECT_TRUE(all[5].scratchpad);
  EXPECT_FALSE(all[5].visible);
  EXPECT_EQ(all[5].output, "__i3");
}

TEST(I3Tree, TheVisibleFrameHoldsTheTitleBarOnI3AndOnSway) {
  // As each reports a window with a 500 x 300 frame at (10, 50), title bar included.
  const char* const both = R"({"type":"workspace","name":"1","nodes":[
    {"id":1,"type":"con","name":"i3","window":9,
     "rect":{"x":10,"y":50,"width":500,"height":300},
     "deco_rect":{"x":0,"y":0,"width":500,"height":18},
     "window_rect":{"x":2,"y":18,"width":496,"height":280}},
    {"id":2,"type":"con","name":"sway","app_id":"foot","pid":7,"nodes":[],"floating_nodes":[],
     "rect":{"x":10,"y":75,"width":500,"height":275},
     "deco_rect":{"x":10,"y":50,"width":500,"height":25},
     "window_rect":{"x":2,"y":0,"width":496,"height":273}},
    {"id":3,"type":"con","name":"no title bar","window":11,
     "rect":{"x":10,"y":50,"width":500,"height":300},
     "deco_rect":{"x":0,"y":0,"width":0,"height":0},
     "window_rect":{"x":0,"y":0,"width":500,"height":300}}]})";
  for (const Con& c : windows_of(json::parse(both), {"1"}))
    EXPECT_EQ(c.frame, (Rect{10, 50, 500, 300})) << c.title;
}

TEST(I3Tree, OddRepliesGiveWhatTheyCan) {
  EXPECT_TRUE(windows_of(json::array(), {}).empty());
  EXPECT_TRUE(windows_of(json::parse(R"({"type":"root","nodes":{"not":"a list"}})"), {}).empty());
  // Fields of the wrong kinds are as good as absent.
  const auto odd = windows_of(json::parse(R"({"type":"workspace","name":"1","nodes":[
      {"id":"seven","type":"con","name":7,"window":5,"rect":[1,2],"pid":-3}]})"),
                              {"1"});
  ASSERT_EQ(odd.size(), 1u);
  EXPECT_EQ(odd[0].con_id, 0);
  EXPECT_EQ(odd[0].title, "");
  EXPECT_EQ(odd[0].frame, Rect{});
  EXPECT_FALSE(odd[0].pid);
  EXPECT_EQ(visible_workspaces(json::parse(R"([{"name":"1","visible":true},{"name":"2"},7])")),
            std::vector<std::string>{"1"});
}

// The X types i3 and sway name (sway for XWayland windows), counted as X11 counts them: a type
// neither knows, or none (a Wayland window), is an ordinary window.
TEST(I3Tree, WindowKindsAreCountedAsOnX11) {
  const std::pair<const char*, std::optional<Exclusion>> cases[] = {
      {R"("window_type":"normal",)", std::nullopt},
      {R"("window_type":"dialog",)", std::nullopt},
      {R"("window_type":"unknown",)", std::nullopt},
      {R"("window_type":null,)", std::nullopt},
      {"", std::nullopt},
      {R"("window_type":"utility",)", Exclusion::not_normal_type},
      {R"("window_type":"toolbar",)", Exclusion::not_normal_type},
      {R"("window_type":"splash",)", Exclusion::not_normal_type},
      {R"("window_type":"popup_menu",)", Exclusion::not_normal_type},
      {R"("window_properties":{"class":"X","window_type":"utility"},)", Exclusion::not_normal_type},
      {R"("window_properties":{"window_type":"normal"},)", std::nullopt},
  };
  for (const auto& [field, reason] : cases) {
    const auto all =
        windows_of(json::parse(std::string(R"({"type":"workspace","name":"1","nodes":[
        {"id":1,"type":"con","name":"w","window":9,)") +
                               field + R"("rect":{"x":0,"y":0,"width":50,"height":50}}]})"),
                   {"1"});
    ASSERT_EQ(all.size(), 1u) << field;
    EXPECT_EQ(kind_exclusion(all[0]), reason) << field;
    Con above = all[0];
    above.kept_above_or_below = true;
    EXPECT_EQ(kind_exclusion(above), Exclusion::kept_above_or_below) << "first, as on X11";
  }
}

// An X id i3 tells was made or closed is another window's from then on.
TEST(I3Tree, AWindowMadeOrClosedRenewsItsXId) {
  const std::pair<const char*, std::optional<std::uint32_t>> cases[] = {
      {R"({"change":"new","container":{"id":1,"window":4194305}})", 4194305u},
      {R"({"change":"close","container":{"id":1,"window":4194305}})", 4194305u},
      {R"({"change":"title","container":{"id":1,"window":4194305}})", std::nullopt},
      {R"({"change":"new","container":{"id":1,"window":null,"app_id":"foot"}})", std::nullopt},
      {R"({"change":"close","container":"odd"})", std::nullopt},
      {R"([1,2])", std::nullopt},
  };
  for (const auto& [event, id] : cases) EXPECT_EQ(renewed_window(json::parse(event)), id) << event;
}

TEST(I3Commands, NameTheirWindowAndSayWhetherTheyWorked) {
  EXPECT_EQ(
      place_command(94, {10, 59, 900, 700}),
      "[con_id=94] floating enable, resize set 900 px 700 px, move absolute position 10 px 59 px");
  EXPECT_EQ(bar_command(7, {100, 25, 900, 36}),
            "[con_id=7] floating enable, sticky enable, border none, resize set 900 px 36 px, "
            "move absolute position 100 px 25 px");
  EXPECT_EQ(activate_command(3, true), "[con_id=3] scratchpad show, focus");
  EXPECT_EQ(activate_command(3, false), "[con_id=3] focus");
  EXPECT_EQ(joined({minimize_command(1), close_command(2), tile_command(3)}),
            "[con_id=1] move scratchpad; [con_id=2] kill; [con_id=3] floating disable");
  EXPECT_EQ(gaps_command(36), "gaps top all plus 36");
  EXPECT_EQ(gaps_command(-36), "gaps top all minus 36");

  EXPECT_TRUE(outcome_of(json::parse(R"([{"success":true},{"success":true}])")).ok);
  const Outcome bad = outcome_of(
      json::parse(R"([{"success":true},{"success":false,"error":"No window matches"}])"));
  EXPECT_FALSE(bad.ok);
  EXPECT_EQ(bad.error, "No window matches");
  EXPECT_FALSE(outcome_of(json::parse(R"({"success":true})")).ok);
}

}  // namespace
}  // namespace lumbrex::platform::i3ipc
