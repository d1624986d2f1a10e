// The settings store on a file of any bytes: open it in each storage mode (the bytes go
// to the registry hive in registry mode), then a run of reads and writes whose texts come
// from the input's front, some of them from inside others through the event pump. On disk the
// file must hold exactly the store's text after every run.
#include <stdlib.h>

#include <deque>
#include <filesystem>

#include "fuzz_input.h"
#include "settings/settings_store.h"
#include "web/event_pump.h"
#include "web/files.h"

using namespace plexaro;

namespace {

// One directory per fuzzing process, removed when it ends normally. The store syncs every
// write to disk; in memory (/dev/shm) that costs nothing, which makes fuzzing many times
// faster.
struct Scratch {
  Scratch() {
    std::error_code error;
    std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::string pattern = (base / "plexaro-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) abort();
    dir = pattern;
    store = TextPath(dir) + "/store.ini";
    hive = TextPath(dir) + "/registry.hive";
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
  Text store, hive;
};

// One read or write, its texts and options taken from the input.
struct Operation {
  explicit Operation(fuzz::FuzzInput& in)
      : kind(in.Below(18)), option(in.Byte()), a(in.Piece(10)), b(in.Piece(10)), c(in.Piece(10)) {}

  void Run(SettingsStore& store) const {
    std::vector<Text> names;
    switch (kind) {
      case 0:
        store.SelectSection(a);
        break;
      case 1:
        store.ReadText(a, b);
        break;
      case 2:
        store.ReadNumber(a, 1.5);
        break;
      case 3:
        store.ReadBool(a);
        store.ReadBoolNotFalse(a);
        break;
      case 4:
        store.ReadTime(a);
        break;
      case 5:
        store.WriteText(a, b);
        break;
      case 6:
        store.WriteNumber(a, double(int8_t(option)) / 3);
        break;
      case 7:
        store.WriteTime(a, DateTime{2024, option % 14, 31, 23, 59, 60});
        break;
      case 8:
        store.PutValue(a, b, c, now());
        break;
      case 9:
        store.GetValue(a, b, c, option & 1);
        break;
      case 10:
        store.DeleteEntry(a, b, now());
        break;
      case 11:
        store.RenameSection(a, b, now());
        break;
      case 12:
        store.RenameKey(a, b, c, now());
        break;
      case 13:
        store.ListSections(names, a, b);
        store.ListSectionsWithKey(c, names);
        break;
      case 14:
        store.ListKeys(names, a, b, c, a, b);
        store.ListKeysWithValue(c, names, a);
        break;
      case 15:
        store.SaveAs();
        break;
      case 16:
        store.Reload();
        break;
      default:
        store.SetAllText(a, option & 1);
        break;
    }
  }

  // A modification carried out at once rather than through the queue.
  bool now() const { return option & 2; }
  // Run from the event pump inside another operation, as a window's handler runs while
  // the store searches; it then asks as the program does, through the queue (saving,
  // reloading and replacing the whole text are no handler's business).
  bool fromHandler() const { return (option & 4) && kind < kFirstWholeStoreKind; }
  static constexpr size_t kFirstWholeStoreKind = 15;

  size_t kind;
  uint8_t option;
  std::string_view a, b, c;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  fuzz::FuzzInput in(data, size);
  int mode = int(in.Below(3));
  std::vector<Operation> operations;
  for (size_t n = in.Below(8); n > 0; --n) operations.emplace_back(in);
  RemoveFile(scratch.hive);
  RemoveFile(scratch.store);
  if (!WriteWholeFile(mode == kRegistry ? scratch.hive : scratch.store, in.Rest())) abort();

  SettingsStore store;
  store.OpenStore(scratch.store, mode);
  store.SelectSection("s");
  std::deque<Operation> handlers;
  SetThreadPumpHook([&] {
    if (handlers.empty()) return;
    Operation operation = handlers.front();
    handlers.pop_front();
    operation.option &= ~2;
    operation.Run(store);
  });
  for (const Operation& operation : operations) {
    if (operation.fromHandler()) {
      handlers.push_back(operation);
    } else {
      operation.Run(store);
    }
  }
  store.RunPending();
  SetThreadPumpHook({});
  store.GetAllText();
  if (mode == kFileOnDisk) {
    ByteSet onDisk;
    if (!ReadWholeFile(scratch.store, onDisk) || onDisk != store.StoreBytes()) __builtin_trap();
  }
  store.Close();
  return 0;
}
