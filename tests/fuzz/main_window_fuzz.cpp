// The main window's model driven by an arbitrary data file and a byte-coded
// sequence of what a user does: category and label clicks, scroll steps and
// jumps, edits in the three boxes, deletes, adds and "Go!". Input: two bytes
// of file length (little-endian), the file, then the events. Every file is
// driven for crashes and undefined behaviour. When it starts in normal form,
// the category column must also agree after every event with the file as it
// then stands; a file that is not in normal form changes its lines at the
// first write (the normaliser joins and re-breaks them), and an edit does
// not rebuild the column, so there the column may rightly lag behind.
#include <cstdint>
#include <fstream>

#include "fakes/FakeProgramPorts.h"
#include "forms/category_fixture.h"
#include "forms/main/frmMain.h"
#include "fuzz/FuzzSupport.h"
#include "store/FileIO.h"
#include "store/FormatData.h"
#include "store/Text.h"
#include "store/TextEncoding.h"

using namespace linkshelf;
using namespace linkshelf::fakes;

namespace {

int Clamp(int value, int lo, int hi) { return value < lo ? lo : (value > hi ? hi : value); }

void Edit(frmMain& main, fuzz::Bytes& in) {
  static const char* const boxes[] = {"txtName", "txtAddress", "txtDescription"};
  const int which = in.Byte() % 3;
  Control* box[] = {&main.details.txtName, &main.details.txtAddress, &main.details.txtDescription};
  if (!box[which]->enabled) return;  // the view lets no one type into a disabled box
  main.FocusChanged(boxes[which]);
  box[which]->caption = in.Field();
  main.FocusChanged(in.Byte() % 2 ? "" : "Cat1");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bytes in(data, size);
  const std::size_t length = in.Byte() | (static_cast<std::size_t>(in.Byte()) << 8);
  const std::string content = in.Take(length);
  const auto path = fuzz::ScratchDir() / "Bookmarks.bkm";
  { std::ofstream(path, std::ios::binary | std::ios::trunc) << content; }

  FakeProgramPorts ports;
  ports.settings.Set("Settings", "Directory", fuzz::ScratchDir().string());
  ports.settings.Set("Settings", "BookmarkFile", "\\Bookmarks.bkm");
  frmMain main{ports.Ports()};
  ports.host.On<frmAddBookmark>([&](frmAddBookmark& form) {
    form.cmbCategory.caption = in.Field();
    form.txtName.caption = in.Field();
    form.txtAddress.caption = in.Field();
    form.txtDescription.caption = in.Field();
    form.btnAdd_Click();
  });
  main.Form_Load({});
  main.Active = true;
  std::string normal = content;
  JoinLinesInPlace(normal);
  ToNormalForm(normal, FileEncoding::Utf8);
  const bool checkColumn = normal == content;

  auto check = [&](const char* event) {
    const auto now = ReadWholeFile(path);
    fuzz::Check(now.status == ReadStatus::Ok, "the data file became unreadable", now.error);
    if (checkColumn) {
      // The column shows the file's text decoded, as every reader sees it.
      const std::string text =
          DetectEncoding(now.bytes) == FileEncoding::Utf8 ? now.bytes : DecodeWindows1252ToUtf8(now.bytes);
      const auto consistent = linkshelf::testing::ColumnIsConsistent(main.browser, text);
      fuzz::Check(static_cast<bool>(consistent), event, consistent.message());
    }
    const auto& bar = main.browser.VScroll1;
    fuzz::Check(bar.min <= bar.value && bar.value <= bar.max, event, "scroll value outside the bar");
  };
  check("after loading");
  for (int events = 0; !in.empty() && events < 64; ++events) {
    const std::uint8_t op = in.Byte();
    const auto& bar = main.browser.VScroll1;
    switch (op % 11) {
      case 0:
        main.Cat_Click(1 + in.Byte() % kSlots);
        check("Cat_Click");
        break;
      case 1:
        main.bookmark_Click(1 + in.Byte() % kRows);
        check("bookmark_Click");
        break;
      case 2:
        main.VScroll1_Change(Clamp(bar.value + 1, bar.min, bar.max));
        check("scroll down");
        break;
      case 3:
        main.VScroll1_Change(Clamp(bar.value - 1, bar.min, bar.max));
        check("scroll up");
        break;
      case 4:
        main.VScroll1_Change(Clamp(bar.min + in.Byte(), bar.min, bar.max));
        check("scroll jump");
        break;
      case 5:
        Edit(main, in);
        check("edit");
        break;
      case 6:
        main.mnuDeleteBookmark_Click();
        check("delete bookmark");
        break;
      case 7: main.FocusChanged("Cat" + std::to_string(1 + in.Byte() % kSlots)); break;
      case 8:
        main.mnuDeleteCategory_Click();
        check("delete category");
        break;
      case 9:
        main.mnuAddBookmark_Click();
        check("add");
        break;
      case 10:
        main.btnGo_Click();
        check("Go!");
        break;
    }
  }
  return 0;
}
