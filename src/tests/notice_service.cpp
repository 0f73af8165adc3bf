// A desktop's notification service as small as the tests need: it owns the freedesktop name on
// the session bus, writes one line for each Notify it takes (app name, summary, body and
// urgency, tab-separated) to the file named first, and answers after the milliseconds named
// second (-1: never). A third word, "markup", says it reads markup in bodies.
#include <dbus/dbus.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A Notify call still to be answered: it holds its own reference to the message, and dueMs is on
// the clock of NowMs().
struct Pending {
  DBusMessage* call;
  long dueMs;
};

// Monotonic, so setting the wall clock moves no due time; 12 s and 345678901 ns give 12345.
long NowMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Walks the arguments by position: strings are kept by their index, and the hints are looked for
// at index 6. Without an urgency byte there, the last field is -1.
std::string Describe(DBusMessage* call) {
  DBusMessageIter iter;
  std::string fields[5];
  int urgency = -1;
  if (!dbus_message_iter_init(call, &iter)) return "";
  for (int index = 0;; ++index) {
    const int type = dbus_message_iter_get_arg_type(&iter);
    if (type == DBUS_TYPE_INVALID) break;
    // Arguments of other types still advance index, so a number at 1 leaves the summary at 3 and
    // the body at 4.
    if (type == DBUS_TYPE_STRING && index < 5) {
      const char* text = nullptr;
      dbus_message_iter_get_basic(&iter, &text);
      fields[index] = text;
    } else if (type == DBUS_TYPE_ARRAY && index == 6) {
      DBusMessageIter entries;
      dbus_message_iter_recurse(&iter, &entries);
      while (dbus_message_iter_get_arg_type(&entries) == DBUS_TYPE_DICT_ENTRY) {
        DBusMessageIter entry;
        dbus_message_iter_recurse(&entries, &entry);
        const char* key = nullptr;
        dbus_message_iter_get_basic(&entry, &key);
        dbus_message_iter_next(&entry);
        DBusMessageIter value;
        // Each hint's value is a variant, so its type shows only after stepping inside; an urgency
        // sent as another type than a byte stays -1.
        dbus_message_iter_recurse(&entry, &value);
        if (std::strcmp(key, "urgency") == 0 &&
            dbus_message_iter_get_arg_type(&value) == DBUS_TYPE_BYTE) {
          unsigned char byte = 0;
          dbus_message_iter_get_basic(&value, &byte);
          urgency = byte;
        }
        dbus_message_iter_next(&entries);
      }
    }
    dbus_message_iter_next(&iter);
  }
  return fields[0] + "\t" + fields[3] + "\t" + fields[4] + "\t" + std::to_string(urgency);
}

// The send only queues the reply and takes its own reference; the main loop's next read_write
// carries it out.
void Answer(DBusConnection* bus, DBusMessage* call, dbus_uint32_t id) {
  DBusMessage* reply = dbus_message_new_method_return(call);
  dbus_message_append_args(reply, DBUS_TYPE_UINT32, &id, DBUS_TYPE_INVALID);
  dbus_connection_send(bus, reply, nullptr);
  dbus_message_unref(reply);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const char* logPath = argv[1];
  const long delayMs = std::atol(argv[2]);
  const bool markup = argc > 3 && std::strcmp(argv[3], "markup") == 0;
  DBusError error;
  dbus_error_init(&error);
  DBusConnection* bus = dbus_bus_get(DBUS_BUS_SESSION, &error);
  if (bus == nullptr) return 1;
  // Without queueing, a name that already has an owner ends the program with 1 instead of leaving
  // it waiting.
  if (dbus_bus_request_name(bus, "org.freedesktop.Notifications", DBUS_NAME_FLAG_DO_NOT_QUEUE,
                            &error) != DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
    return 1;
  }
  // Printed only once the name is owned, and flushed because a pipe would hold it back: whoever
  // reads it can start sending.
  std::printf("ready\n");
  std::fflush(stdout);
  std::vector<Pending> pending;
  dbus_uint32_t next = 1;
  for (;;) {
    // Waits at most 20 ms, so answers fall due even when no message arrives.
    dbus_connection_read_write(bus, 20);
    for (auto it = pending.begin(); it != pending.end();) {
      if (NowMs() < it->dueMs) {
        ++it;
        continue;
      }
      Answer(bus, it->call, next++);
      dbus_message_unref(it->call);
      it = pending.erase(it);
    }
    DBusMessage* message = dbus_connection_pop_message(bus);
    if (message == nullptr) continue;
    // Answered at once; the delay applies to Notify alone.
    if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "GetCapabilities")) {
      DBusMessage* reply = dbus_message_new_method_return(message);
      DBusMessageIter iter;
      DBusMessageIter array;
      dbus_message_iter_init_append(reply, &iter);
      dbus_message_iter_open_container(&iter, DBUS_TYPE_ARRAY, "s", &array);
      const char* body = "body";
      const char* bodyMarkup = "body-markup";
      dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &body);
      if (markup) dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &bodyMarkup);
      dbus_message_iter_close_container(&iter, &array);
      dbus_connection_send(bus, reply, nullptr);
      dbus_message_unref(reply);
    } else if (dbus_message_is_method_call(message, "org.freedesktop.Notifications", "Notify")) {
      // Closed again for each call, so the line can be read before the answer goes out, or when
      // none ever does.
      if (FILE* log = std::fopen(logPath, "a")) {
        std::fprintf(log, "%s\n", Describe(message).c_str());
        std::fclose(log);
      }
      if (delayMs >= 0) {
        // The unref at the end of the round would otherwise free the call before Answer() builds
        // its reply from it. With a delay of 0 it is answered in the next round.
        dbus_message_ref(message);
        pending.push_back({message, NowMs() + delayMs});
      }
    }
    dbus_message_unref(message);
  }
}
