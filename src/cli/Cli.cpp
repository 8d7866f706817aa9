#include "cli/Cli.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "cli/CommandPorts.h"
#include "cli/ListPipeline.h"
#include "cli/ListRows.h"
#include "cli/Request.h"
#include "desktop/CommandLineUsage.h"
#include "exchange/Find.h"
#include "forms/main/DetailsPanel.h"
#include "store/BatchWriter.h"
#include "store/Readers.h"
#include "store/Registry.h"
#include "store/Text.h"
#include "store/TextEncoding.h"

namespace linkshelf::cli {

namespace {

void Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// A field as one tab-separated column: it holds no line break (a record is
// one line), and a tab would start the next column. `mayHoldTab` false says
// the caller knows there is none.
void AppendColumn(OutText& out, std::string_view field, bool mayHoldTab) {
  if (field.empty()) return;
  char* const at = out.Grow(field.size());
  std::memcpy(at, field.data(), field.size());
  if (mayHoldTab) std::replace(at, at + field.size(), '\t', ' ');
}

bool NeedsJsonEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == 0x7F; }

// Where the next character JSON does not take as it is stands in `text`
// from `from` on; the text's size when there is none. Sixteen bytes a step
// where SSE2 is there, as a listing looks at nearly every byte of the file.
std::size_t NextJsonEscape(std::string_view text, std::size_t from) {
  const char* const data = text.data();
  std::size_t i = from;
#if defined(__SSE2__)
  const __m128i controls = _mm_set1_epi8(0x1F), quote = _mm_set1_epi8('"'), backslash = _mm_set1_epi8('\\'),
                del = _mm_set1_epi8(0x7F);
  for (; i + 16 <= text.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, controls), b), _mm_cmpeq_epi8(b, quote)),
                     _mm_or_si128(_mm_cmpeq_epi8(b, backslash), _mm_cmpeq_epi8(b, del)));
    if (const int mask = _mm_movemask_epi8(hit); mask != 0)
      return i + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
#endif
  for (; i < text.size(); ++i)
    if (NeedsJsonEscape(static_cast<unsigned char>(data[i]))) return i;
  return text.size();
}

// A JSON string, with the characters JSON does not take as they are escaped
// and every run between them copied whole.
void AppendJsonString(OutText& out, std::string_view text) {
  constexpr const char* kHex = "0123456789abcdef";
  out.Append('"');
  std::size_t run = 0;
  for (;;) {
    const std::size_t i = NextJsonEscape(text, run);
    out.Append(text.substr(run, i - run));
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      const char escaped[] = {'\\', text[i]};
      out.Append(std::string_view(escaped, 2));
    } else {
      const char escaped[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      out.Append(std::string_view(escaped, 6));
    }
    run = i + 1;
  }
  out.Append('"');
}

struct Field {
  std::string_view key;  // the JSON name, which needs no escape
  std::string_view value;
};

void AppendRow(OutText& out, bool json, std::initializer_list<Field> fields, bool mayHoldTab = true) {
  bool first = true;
  if (json) out.Append('{');
  for (const Field& f : fields) {
    if (json) {
      if (!first) out.Append(',');
      out.Append('"');
      out.Append(f.key);
      out.Append("\":");
      AppendJsonString(out, f.value);
    } else {
      if (!first) out.Append('\t');
      AppendColumn(out, f.value, mayHoldTab);
    }
    first = false;
  }
  out.Append(json ? std::string_view("}\n") : std::string_view("\n"));
}

// The rows of a listing, fed the file's text a piece at a time and written
// out a piece at a time, so a large file is never held whole.
//
// The reader learns the file's character set only at its end, and a file
// that is not UTF-8 comes again from its start, decoded. Text of ASCII
// reads the same either way, so rows go out early only while every byte so
// far is ASCII; after a restart, what already went out is not written again.
class Listing final : public TextPieces, public PieceRowsTaker {
 public:
  Listing(std::ostream& out, bool json, const std::optional<std::string>& category)
      : out_(out), json_(json), category_(category) {}

  void Feed(std::string_view lines) override {
    if (json_) return FeedJson(lines);
    bool pieceAscii = true;
    while (!lines.empty()) {
      bool ascii = true;
      lines.remove_prefix(tabRows_.Append(lines, rows_, ascii));
      pieceAscii = pieceAscii && ascii;
      if (rows_.Size() >= kPiece) Flush(false, pieceAscii);
    }
    asciiSoFar_ = asciiSoFar_ && pieceAscii;
  }

  void Restart() override {
    afterDivider_ = false;
    tabRows_.Restart();
    rows_.Clear();
    skip_ = written_;
    written_ = 0;
  }

  // Every row not yet written, once the whole text has been fed.
  void Finish() { Flush(true, false); }

  bool NotUtf8() const { return notUtf8_; }

  // Rows made elsewhere, as Feed would have made them of the same
  // stretches. Once a row is not ASCII, none can go out before the file's
  // end, and holding them all costs more than the threads gain: where that
  // happens early in the file the rows are made again on this thread
  // instead, from the start (see Restart).
  bool Take(std::string_view rows, const std::vector<FedRows>& fed, bool early) override {
    std::size_t written = 0;
    for (const FedRows& f : fed) {
      if (!f.utf8) {
        notUtf8_ = true;
        return false;
      }
      bool pieceAscii = true;
      for (const WindowMark& w : f.windows) {
        pieceAscii = w.ascii;
        if (!pieceAscii && early) return false;
        // Rows that may go out go out at once: a piece's rows are about
        // as many as one write takes, and copying them on costs more.
        if (asciiSoFar_ && pieceAscii) {
          if (rows_.Size() > 0) WriteOut(rows_.View());
          rows_.Clear();
          WriteOut(rows.substr(written, w.rowsEnd - written));
          written = w.rowsEnd;
        }
      }
      asciiSoFar_ = asciiSoFar_ && pieceAscii;
    }
    rows_.Append(rows.substr(written));
    return true;
  }

 private:
  static constexpr std::size_t kPiece = std::size_t{1} << 16;

  void FeedJson(std::string_view lines) {
    RecordSweep sweep(lines);
    std::string_view line;
    std::optional<RecordView> r;
    while (sweep.Next(line, r)) {
      if (!afterDivider_) {
        afterDivider_ = line == kDivider;
        continue;
      }
      if (!r || (category_ && !IEquals(r->category, *category_))) continue;
      AppendRow(rows_, true,
                {{"category", r->category},
                 {"name", r->name},
                 {"address", r->address},
                 {"description", r->description},
                 {"lastVisit", r->lastVisit},
                 {"added", r->addDate}});
      if (rows_.Size() >= kPiece) Flush(false, sweep.AllAscii());
    }
    asciiSoFar_ = asciiSoFar_ && sweep.AllAscii();
  }

  // `pieceAscii`: every byte of the piece so far is ASCII.
  void Flush(bool last, bool pieceAscii) {
    if (!last && !(asciiSoFar_ && pieceAscii)) return;
    WriteOut(rows_.View());
    rows_.Clear();
  }

  void WriteOut(std::string_view rows) {
    written_ += rows.size();
    const std::size_t skipped = std::min(skip_, rows.size());
    skip_ -= skipped;
    rows.remove_prefix(skipped);
    Write(out_, rows);
  }

  std::ostream& out_;
  const bool json_;
  const std::optional<std::string>& category_;
  OutText rows_;
  TabRows tabRows_{category_};
  bool afterDivider_ = false;
  bool asciiSoFar_ = true;   // every piece fed before this one
  std::size_t written_ = 0;  // rows given out since the text last began
  std::size_t skip_ = 0;     // of those, the ones written before a restart
  bool notUtf8_ = false;     // Take was given text that is not UTF-8
};

// The commands that read or change the data file itself, on the window's
// own store and details panel, with no window shown.
class Session {
 public:
  Session(const Request& request, std::ostream& out, std::ostream& err)
      : out_(out), err_(err), ports_(request.file, out, err) {}

  int Run(const Request& request) {
    if (ReportNoFileChosen(file_, err_)) return 1;
    const std::string& c = request.command;
    if (c == "list") return List(request);
    const ReadResult data = file_.Read();
    if (ReportUnreadable(file_, data, err_)) return 1;
    if (c == "add") return Add(request);
    if (c == "find") return Find(request, data.bytes);
    return Open(request, data.bytes);
  }

 private:
  int List(const Request& request) {
    const std::optional<std::string> category =
        request.operands.empty() ? std::nullopt : std::optional(request.operands[0]);
    Listing listing(out_, request.json, category);
    if (!category && !request.json && file_.Path()) {
      bool refused = false;
      if (std::optional<ReadResult> read = ListInPieces(*file_.Path(), ListShape(), listing, refused)) {
        FileEncoding encoding = FileEncoding::Utf8;
        if (refused && listing.NotUtf8()) {
          *read = ReadTextAgainDecoded(*file_.Path(), listing, encoding);
        } else if (refused) {
          listing.Restart();
          *read = file_.ReadInPieces(listing);
        }
        if (ReportUnreadable(file_, *read, err_)) return 1;
        listing.Finish();
        return 0;
      }
    }
    if (!category) {
      const ReadResult read = file_.ReadInPieces(listing);
      if (ReportUnreadable(file_, read, err_)) return 1;
      listing.Finish();
      return 0;
    }
    // A category needs the whole text: whether it is there is told by its
    // line before the divider, wherever that line is broken.
    const ReadResult data = file_.Read();
    if (ReportUnreadable(file_, data, err_)) return 1;
    listing.Feed(data.bytes);
    listing.Finish();
    if (!FindCategoryLine(JoinedText(data.bytes), *category)) {
      err_ << "There is no category named " << *category << ".\n";
      return 1;
    }
    return 0;
  }

  int Find(const Request& request, const std::string& bytes) {
    std::string what;
    for (const std::string& word : request.operands) what += (what.empty() ? "" : " ") + word;
    // Only the bookmarks: the web searches are the Find window's offers.
    const std::vector<FindEntry> found = FindBookmarks(bytes, what, EngineSettings{});
    OutText text;
    for (const FindEntry& e : found)
      AppendRow(
          text, request.json,
          {{"category", e.category()}, {"name", e.name()}, {"address", e.address()}, {"lastVisit", e.lastVisit()}});
    Write(out_, text.View());
    return found.empty() ? 1 : 0;
  }

  int Add(const Request& request) {
    const std::string& address = request.operands[0];
    Record record{
        *request.category,       request.name.value_or(address), address, request.description.value_or(""), "",
        ports_.clock.ShortDate()};
    const BatchResult result = AddBookmarks(file_, {record});
    if (result.status == BatchStatus::ReadFailed || result.status == BatchStatus::WriteFailed) return 1;
    const AddOutcome& outcome = result.outcomes.at(0);
    if (outcome.status == AddStatus::Refused) {
      err_ << outcome.reason << '\n';
      return 1;
    }
    if (outcome.status == AddStatus::AlreadyThere) {
      // What the script asked for is there: the same add twice is done once.
      err_ << "The bookmark was not added: " << outcome.reason << ".\n";
      return 0;
    }
    if (outcome.status == AddStatus::Skipped) {
      err_ << "The bookmark was not added: it needs a category, a name and an address.\n";
      return 1;
    }
    return ports_.dialogs.ToldError() ? 1 : 0;
  }

  int Open(const Request& request, const std::string& bytes) {
    const std::string& wanted = request.operands[0];
    const std::vector<RecordView> records = RecordViewsAfterDivider(bytes);
    auto found = std::find_if(records.begin(), records.end(),
                              [&](const RecordView& r) { return !r.name.empty() && IEquals(r.name, wanted); });
    if (found == records.end())
      found = std::find_if(records.begin(), records.end(), [&](const RecordView& r) { return r.address == wanted; });
    if (found == records.end()) {
      err_ << "No bookmark is named or addressed " << wanted << ".\n";
      return 1;
    }
    DetailsPanel panel(file_, ports_.dialogs, ports_.clock, ports_.shell);
    if (!panel.ShowBookmark(std::string(found->category), std::string(found->name))) return 1;
    // The panel tells why an address could not be opened.
    if (panel.btnGo_Click() == EditOutcome::NotOpened) return 1;
    return ports_.dialogs.ToldError() ? 1 : 0;
  }

  std::ostream& out_;
  std::ostream& err_;
  CommandPorts ports_;
  // The data file as the window's model finds it from the settings.
  Registry registry_{ports_.Settings()};
  DataFile file_{ports_.dialogs, DataPathFromSettings(registry_)};
};

std::optional<Request> ExchangeRequest(const std::vector<std::string>& args) {
  std::string error;
  std::optional<Request> request = Parse(args, error);
  if (request && request->command != "import" && request->command != "export") return std::nullopt;
  return request;
}

}  // namespace

bool IsWindowForm(const std::vector<std::string>& args) {
  if (args.empty()) return true;
  const std::string& first = args[0];
  return !(first.size() > 1 && first[0] == '-') && !IsCommand(first);
}

bool IsExchangeForm(const std::vector<std::string>& args) { return ExchangeRequest(args).has_value(); }

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    out << HelpText();
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    out << kVersionText << '\n';
    return 0;
  }
  if (!args.empty() && args[0] == "--completion") {
    if (args.size() != 2 || args[1] != "bash") return Usage(err, "--completion takes bash");
    out << BashCompletion();
    return 0;
  }
  std::string error;
  const std::optional<Request> request = Parse(args, error);
  if (!request) return Usage(err, error);
  if (request->command == "import" || request->command == "export") {
    err << "linkshelf: " << request->command << " is run by " << kExchangeProgram << ", which was not started.\n";
    return 1;
  }
  Session session(*request, out, err);
  const int status = session.Run(*request);
  out.flush();
  return status;
}

}  // namespace linkshelf::cli
