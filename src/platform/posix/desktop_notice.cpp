#include "platform/posix/desktop_notice.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>
#if __has_include(<dbus/dbus.h>)
#include <dbus/dbus.h>
#define DUTYBELL_HAS_DBUS 1
#endif

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/posix/spawn.h"
#include "text/cp437.h"

namespace dutybell {
namespace {

constexpr const char* kHelperName = "dutybell-notify";

}  // namespace

void SendDesktopNotice(std::string_view taskName) {
  const std::string path = OwnExecutable();
  if (path.empty()) return;
  // The name as the screen shows it: valid UTF-8, no control, no NUL to cut it short.
  std::string body;
  AppendGlyphs(taskName, true, &body);
  char name[] = "dutybell-notify";
  char* argv[] = {name, body.data(), nullptr};
  SpawnPlan plan;
  plan.ownGroup = true;  // Ctrl-C at the terminal is the timer's
  Spawn(path.c_str(), argv, nullptr, plan);
}

bool IsNoticeHelper(int argc, char** argv) {
  return argc == 2 && argv[0] != nullptr && std::strcmp(argv[0], kHelperName) == 0;
}

#ifdef DUTYBELL_HAS_DBUS

namespace {

// How long the helper waits for each answer of the bus or the service before it gives up.
constexpr int kAnswerMs = 5000;

// The calls of the bus library the helper makes.
struct Bus {
  decltype(&::dbus_error_init) ErrorInit;
  decltype(&::dbus_error_free) ErrorFree;
  decltype(&::dbus_connection_open_private) OpenPrivate;
  decltype(&::dbus_connection_set_exit_on_disconnect) SetExitOnDisconnect;
  decltype(&::dbus_bus_register) Register;
  decltype(&::dbus_connection_send_with_reply_and_block) Call;
  decltype(&::dbus_connection_close) Close;
  decltype(&::dbus_connection_unref) ConnectionUnref;
  decltype(&::dbus_message_new_method_call) NewMethodCall;
  decltype(&::dbus_message_unref) MessageUnref;
  decltype(&::dbus_message_iter_init_append) IterInitAppend;
  decltype(&::dbus_message_iter_append_basic) AppendBasic;
  decltype(&::dbus_message_iter_open_container) OpenContainer;
  decltype(&::dbus_message_iter_close_container) CloseContainer;
  decltype(&::dbus_message_iter_init) IterInit;
  decltype(&::dbus_message_iter_get_arg_type) ArgType;
  decltype(&::dbus_message_iter_recurse) Recurse;
  decltype(&::dbus_message_iter_get_basic) GetBasic;
  decltype(&::dbus_message_iter_next) Next;
};

template <typename Fn>
bool Bind(void* library, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(dlsym(library, name));
  return *fn != nullptr;
}

bool LoadBus(Bus* bus) {
  void* library = nullptr;
  for (const char* name : {"libdbus-1.so.3", "libdbus-1.3.dylib"}) {
    library = dlopen(name, RTLD_NOW | RTLD_LOCAL);
    if (library != nullptr) break;
  }
  return library != nullptr && Bind(library, "dbus_error_init", &bus->ErrorInit) &&
         Bind(library, "dbus_error_free", &bus->ErrorFree) &&
         Bind(library, "dbus_connection_open_private", &bus->OpenPrivate) &&
         Bind(library, "dbus_connection_set_exit_on_disconnect", &bus->SetExitOnDisconnect) &&
         Bind(library, "dbus_bus_register", &bus->Register) &&
         Bind(library, "dbus_connection_send_with_reply_and_block", &bus->Call) &&
         Bind(library, "dbus_connection_close", &bus->Close) &&
         Bind(library, "dbus_connection_unref", &bus->ConnectionUnref) &&
         Bind(library, "dbus_message_new_method_call", &bus->NewMethodCall) &&
         Bind(library, "dbus_message_unref", &bus->MessageUnref) &&
         Bind(library, "dbus_message_iter_init_append", &bus->IterInitAppend) &&
         Bind(library, "dbus_message_iter_append_basic", &bus->AppendBasic) &&
         Bind(library, "dbus_message_iter_open_container", &bus->OpenContainer) &&
         Bind(library, "dbus_message_iter_close_container", &bus->CloseContainer) &&
         Bind(library, "dbus_message_iter_init", &bus->IterInit) &&
         Bind(library, "dbus_message_iter_get_arg_type", &bus->ArgType) &&
         Bind(library, "dbus_message_iter_recurse", &bus->Recurse) &&
         Bind(library, "dbus_message_iter_get_basic", &bus->GetBasic) &&
         Bind(library, "dbus_message_iter_next", &bus->Next);
}

// The session bus: where the session names it, else the socket a user's session manager keeps
// in the runtime folder. Never a bus started for the purpose (the library's autolaunch).
std::string SessionBusAddress() {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') return address;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime != '/') return "";
  std::string socket = std::string(runtime) + "/bus";
  struct stat file;
  if (stat(socket.c_str(), &file) != 0 || !S_ISSOCK(file.st_mode)) return "";
  // The path as the bus's address syntax writes a value: every byte but the plain ones escaped.
  std::string escaped = "unix:path=";
  static const char kHex[] = "0123456789abcdef";
  for (unsigned char c : socket) {
    if (std::isalnum(c) || std::strchr("-_/.\\*", c) != nullptr) {
      escaped.push_back(static_cast<char>(c));
    } else {
      escaped.push_back('%');
      escaped.push_back(kHex[c >> 4]);
      escaped.push_back(kHex[c & 15]);
    }
  }
  return escaped;
}

// A service that reads markup in a body would take a name's "<" and "&" as markup.
std::string Escaped(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

class Notifier {
 public:
  explicit Notifier(const Bus& bus) : bus_(bus) { bus_.ErrorInit(&error_); }
  ~Notifier() {
    if (connection_ != nullptr) {
      bus_.Close(connection_);
      bus_.ConnectionUnref(connection_);
    }
    bus_.ErrorFree(&error_);
  }
  Notifier(const Notifier&) = delete;
  Notifier& operator=(const Notifier&) = delete;

  bool Connect(const std::string& address) {
    connection_ = bus_.OpenPrivate(address.c_str(), &error_);
    if (connection_ == nullptr) return false;
    bus_.SetExitOnDisconnect(connection_, FALSE);
    return bus_.Register(connection_, &error_) != 0;
  }

  /// Whether the service reads markup in a notification's body.
  bool ReadsMarkup() {
    DBusMessage* call = NewCall("GetCapabilities");
    if (call == nullptr) return true;  // nothing known: escaped is the safe side
    DBusMessage* reply = bus_.Call(connection_, call, kAnswerMs, &error_);
    bus_.MessageUnref(call);
    if (reply == nullptr) return true;
    bool markup = false;
    DBusMessageIter iter;
    if (bus_.IterInit(reply, &iter) && bus_.ArgType(&iter) == DBUS_TYPE_ARRAY) {
      DBusMessageIter item;
      bus_.Recurse(&iter, &item);
      while (bus_.ArgType(&item) == DBUS_TYPE_STRING) {
        const char* capability = nullptr;
        bus_.GetBasic(&item, &capability);
        if (capability != nullptr && std::strcmp(capability, "body-markup") == 0) markup = true;
        bus_.Next(&item);
      }
    }
    bus_.MessageUnref(reply);
    return markup;
  }

  void Notify(const std::string& body) {
    DBusMessage* call = NewCall("Notify");
    if (call == nullptr) return;
    const char* appName = "Dutybell";
    const dbus_uint32_t replaces = 0;
    const char* icon = "";
    const char* summary = "Time is up";
    const char* text = body.c_str();
    const dbus_int32_t expires = -1;  // as the service sees fit; a critical one stays
    // Critical: the time-up waits for the person as the alarm does, where a normal notification
    // would be gone in a few seconds, before someone away from the desk is back.
    const char* urgencyKey = "urgency";
    const unsigned char critical = 2;
    DBusMessageIter args;
    DBusMessageIter actions;
    DBusMessageIter hints;
    DBusMessageIter entry;
    DBusMessageIter value;
    bus_.IterInitAppend(call, &args);
    bool built = bus_.AppendBasic(&args, DBUS_TYPE_STRING, &appName) &&
                 bus_.AppendBasic(&args, DBUS_TYPE_UINT32, &replaces) &&
                 bus_.AppendBasic(&args, DBUS_TYPE_STRING, &icon) &&
                 bus_.AppendBasic(&args, DBUS_TYPE_STRING, &summary) &&
                 bus_.AppendBasic(&args, DBUS_TYPE_STRING, &text) &&
                 bus_.OpenContainer(&args, DBUS_TYPE_ARRAY, "s", &actions) &&
                 bus_.CloseContainer(&args, &actions) &&
                 bus_.OpenContainer(&args, DBUS_TYPE_ARRAY, "{sv}", &hints) &&
                 bus_.OpenContainer(&hints, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) &&
                 bus_.AppendBasic(&entry, DBUS_TYPE_STRING, &urgencyKey) &&
                 bus_.OpenContainer(&entry, DBUS_TYPE_VARIANT, "y", &value) &&
                 bus_.AppendBasic(&value, DBUS_TYPE_BYTE, &critical) &&
                 bus_.CloseContainer(&entry, &value) && bus_.CloseContainer(&hints, &entry) &&
                 bus_.CloseContainer(&args, &hints) &&
                 bus_.AppendBasic(&args, DBUS_TYPE_INT32, &expires);
    if (built) {
      DBusMessage* reply = bus_.Call(connection_, call, kAnswerMs, &error_);
      if (reply != nullptr) bus_.MessageUnref(reply);
    }
    bus_.MessageUnref(call);
  }

 private:
  DBusMessage* NewCall(const char* method) {
    return bus_.NewMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                              "org.freedesktop.Notifications", method);
  }

  const Bus& bus_;
  DBusError error_;
  DBusConnection* connection_ = nullptr;
};

}  // namespace

void RunNoticeHelper(char** argv) {
  const std::string address = SessionBusAddress();
  Bus bus;
  if (address.empty() || !LoadBus(&bus)) _exit(1);
  // The name as the screen shows it, whoever started the helper: the bus takes valid UTF-8 only.
  std::string name;
  AppendGlyphs(argv[1], true, &name);
  {
    Notifier notifier(bus);
    if (!notifier.Connect(address)) _exit(1);
    notifier.Notify(notifier.ReadsMarkup() ? Escaped(name) : name);
  }
  _exit(0);
}

#else  // a system without the bus's headers has no session bus to speak of

void RunNoticeHelper(char**) { _exit(1); }

#endif

}  // namespace dutybell
