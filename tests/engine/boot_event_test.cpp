#include "engine/boot_event.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace engine;

std::string serialized(const BootEvent& event) {
  const auto text = serialize_boot_event(event);
  return text ? *text : "(failed: " + text.error() + ")";
}

TEST(SerializeBootEvent, WritesEveryTypeCompactWithKeysInByteOrder) {
  const std::pair<BootEvent, std::string> cases[] = {
      {FileDoneEvent{"bin/app.dll", 2, 3},
       R"({"doneFiles":2,"file":"bin/app.dll","totalFiles":3,"type":"file-done"})"},
      {StatusEvent{"x"}, R"({"text":"x","type":"status"})"},
      {ManifestEvent{"1.4.2"}, R"({"type":"manifest","version":"1.4.2"})"},
      {PlanEvent{3, ""}, R"({"total":3,"type":"plan","version":""})"},
      {FileStartEvent{"a/b"}, R"({"file":"a/b","type":"file-start"})"},
      {DownloadProgressEvent{"a", 65536, 0},
       R"({"file":"a","received":65536,"total":0,"type":"download-progress"})"},
      {DownloadProgressEvent{"a", 18446744073709551615u, 18446744073709551615u},
       R"({"file":"a","received":18446744073709551615,"total":18446744073709551615,"type":"download-progress"})"},
      {ReadyEvent{""}, R"({"dir":"","type":"ready"})"},
      {ErrorEvent{"boom"}, R"({"message":"boom","type":"error"})"},
  };
  for (const auto& [event, text] : cases) EXPECT_EQ(serialized(event), text);
}

TEST(SerializeBootEvent, EscapesOnlyWhatJsonNeeds) {
  // Turkish letters and the typographic characters stay raw UTF-8.
  EXPECT_EQ(serialized(StatusEvent{"\xC4\xB0ptal edildi"}),
            "{\"text\":\"\xC4\xB0ptal edildi\",\"type\":\"status\"}");
  EXPECT_EQ(serialized(StatusEvent{"Nolt kontrol ediliyor\xE2\x80\xA6"}),
            "{\"text\":\"Nolt kontrol ediliyor\xE2\x80\xA6\",\"type\":\"status\"}");
  EXPECT_EQ(serialized(FileStartEvent{"bin\\app.dll"}),
            R"({"file":"bin\\app.dll","type":"file-start"})");
  EXPECT_EQ(serialized(ErrorEvent{"line one\nsaid \"no\""}),
            R"({"message":"line one\nsaid \"no\"","type":"error"})");
  EXPECT_EQ(
      serialized(ErrorEvent{std::string("\b\t\n\f\r\x01\x1F\x7F/", 9) + std::string(1, '\0')}),
      R"({"message":"\b\t\n\f\r\u0001\u001f)"
      "\x7F"
      R"(/\u0000","type":"error"})");
}

TEST(SerializeBootEvent, RefusesTextThatIsNotUtf8) {
  EXPECT_FALSE(serialize_boot_event(ReadyEvent{"\xC3("}));
}

struct Recorded {
  std::string name;
  std::string payload;
};

TEST(EmitBootEvent, HandsNameAndPayloadToTheSink) {
  std::vector<Recorded> seen;
  const EventSink sink = [&](std::string_view name, std::string_view payload) {
    seen.push_back({std::string(name), std::string(payload)});
  };
  emit_boot_event(sink, ManifestEvent{"2"});
  emit_boot_event(sink, ReadyEvent{"C:\\Nolt"});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].name, "boot:event");
  EXPECT_EQ(seen[0].payload, R"({"type":"manifest","version":"2"})");
  EXPECT_EQ(seen[1].payload, R"({"dir":"C:\\Nolt","type":"ready"})");
}

TEST(EmitBootEvent, DropsEveryFailure) {
  EXPECT_NO_THROW(emit_boot_event(EventSink{}, StatusEvent{"x"}));
  const EventSink throwing = [](std::string_view, std::string_view) {
    throw std::runtime_error("no page");
  };
  EXPECT_NO_THROW(emit_boot_event(throwing, StatusEvent{"x"}));
  int calls = 0;
  const EventSink counting = [&](std::string_view, std::string_view) { ++calls; };
  emit_boot_event(counting, ErrorEvent{"\xFF"});
  EXPECT_EQ(calls, 0);
}

}  // namespace
