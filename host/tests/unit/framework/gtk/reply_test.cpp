#include <gtest/gtest.h>

#include <string>

#include "framework/bridge/message_wire.hpp"
#include "framework/gtk/gtk_request.hpp"

namespace {

using namespace qv::framework;

// The engine hands each script message over as a value of its own script context and serialises the
// reply in the reply value's context. A reply made anywhere else (a context the program keeps for
// itself, a second script engine instance in the process) broke the engine's allocator under heavy
// traffic, so the reply must belong to the message's context.
TEST(GtkScriptMessageReply, IsMadeInTheMessagesOwnContextAsTheAnswersJsonText) {
  JSCContext* engine = jsc_context_new();  // stands for the engine's context of the message
  JSCValue* message = jsc_value_new_string(engine, R"({"cmd":"greet"})");
  const CallAnswer answers[] = {CallAnswer::success({{"greeting", "Salom, Aziz!"}}),
                                CallAnswer::failure("Command greet not allowed by ACL")};
  for (const CallAnswer& answer : answers) {
    JSCValue* reply = gtk::make_reply_value(jsc_value_get_context(message), answer);
    EXPECT_EQ(jsc_value_get_context(reply), engine);
    ASSERT_TRUE(jsc_value_is_string(reply));
    char* text = jsc_value_to_string(reply);
    EXPECT_EQ(nlohmann::json::parse(text), encode_bridge_message_reply(answer));
    g_free(text);
    g_object_unref(reply);
  }
  g_object_unref(message);
  g_object_unref(engine);
}

}  // namespace
