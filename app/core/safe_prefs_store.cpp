#include "core/safe_prefs_store.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <tuple>
#include <variant>

#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
#include <emmintrin.h>
#endif

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

#include "core/first_frame.h"
#include "core/paths.h"
#include "core/worker_result.h"

const QString SafePrefsStore::kKeyPrefix = QStringLiteral("kavrel.");
const QString SafePrefsStore::kFileName = QStringLiteral("shared_preferences.json");

namespace {

std::optional<QString>& noteSlot() {
    static std::optional<QString> note;
    return note;
}

struct Missing {};
struct Failed {
    QString error;
};
// A file's object: its values decoded, and where the large ones lie in its text.
struct Parsed {
    Json small = Json::object();
    std::shared_ptr<const QByteArray> file;
    std::vector<std::tuple<std::string, qsizetype, qsizetype>> large;  // key, from, size
};
using ParseResult = std::variant<Missing, Parsed, Failed>;

// Finds where the members of a JSON object begin and end without decoding them: strings are
// checked character by character (escapes, no control characters), arrays and objects only
// for their brackets. A text this cannot follow is left to the full parser.
class Scanner {
public:
    explicit Scanner(const QByteArray& bytes) : p_(bytes.constData()), n_(bytes.size()) {}

    // Called every few hundred kilobytes inside a long text with the position read up to, so
    // that pages already read can be given back while the rest is read.
    void onProgress(std::function<void(qsizetype)> done) { progress_ = std::move(done); }

    qsizetype pos() const { return i_; }
    std::string_view view(qsizetype from, qsizetype to) const { return {p_ + from, static_cast<size_t>(to - from)}; }
    bool atEnd() {
        skipSpace();
        return i_ == n_;
    }
    void skipSpace() {
        while (i_ < n_ && (p_[i_] == ' ' || p_[i_] == '\t' || p_[i_] == '\n' || p_[i_] == '\r')) ++i_;
    }
    bool eat(char c) {
        skipSpace();
        if (i_ < n_ && p_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool string() {
        if (i_ >= n_ || p_[i_] != '"') return false;
        ++i_;
        bool escapedFirst = false;  // the byte at i_ follows an escaping backslash
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
        // Sixty-four bytes at a time, the escapes of a block found from its backslashes in a
        // few operations on bit masks: an earlier version's catalogue is a text of megabytes
        // with an escaped quote every few characters, read before the first frame.
        while (i_ + 64 <= n_) {
            const Block64 b = block64(p_ + i_);
            const Escapes e = escapes(b.backslash, escapedFirst);
            const uint64_t escaped = e.escaped;
            const uint64_t end = b.quote & ~escaped;
            const uint64_t before = end ? (end & (0 - end)) - 1 : ~uint64_t{0};
            if (b.control & before) return false;
            // A quote or backslash after a backslash is a plain escape; anything else must be
            // one of JSON's letters, with four hex digits after "u".
            for (uint64_t other = escaped & ~(b.quote | b.backslash) & before; other; other &= other - 1) {
                const qsizetype at = i_ + std::countr_zero(other);
                if (escapeLength(at - 1) == 0) return false;
            }
            if (end) {
                i_ += std::countr_zero(end) + 1;
                return true;
            }
            escapedFirst = e.escapedAfter;
            i_ += 64;
            if (progress_ && (i_ & (kProgressStep - 1)) < 64) progress_(i_);
        }
#endif
        if (escapedFirst) {
            // The block ended inside an escape: it is read again from its backslash.
            --i_;
        }
        while (i_ < n_) {
            while (i_ + 8 <= n_ && plain8(p_ + i_)) i_ += 8;
            if (i_ >= n_) break;
            const auto c = static_cast<unsigned char>(p_[i_]);
            if (c == '"') {
                ++i_;
                return true;
            }
            if (c < 0x20) return false;
            if (c != '\\') {
                ++i_;
                continue;
            }
            const int length = escapeLength(i_);
            if (length == 0) return false;
            i_ += length;
        }
        return false;
    }
    bool value() {
        skipSpace();
        if (i_ >= n_) return false;
        const char c = p_[i_];
        if (c == '"') return string();
        if (c == '{' || c == '[') {
            int depth = 0;
            while (i_ < n_) {
                const char d = p_[i_];
                if (d == '"') {
                    if (!string()) return false;
                    continue;
                }
                if (d == '{' || d == '[') {
                    if (++depth > json::kMaxDepth) return false;
                } else if (d == '}' || d == ']') {
                    if (--depth == 0) {
                        ++i_;
                        return true;
                    }
                }
                ++i_;
            }
            return false;
        }
        const qsizetype from = i_;
        while (i_ < n_ && p_[i_] != 0 && !std::strchr(",}] \t\r\n", p_[i_])) ++i_;
        return i_ > from;
    }

private:
#if defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)
    struct Block64 {
        uint64_t quote = 0, backslash = 0, control = 0;
    };
    // One bit for each of sixty-four bytes that is a quote, a backslash, a control character.
    static Block64 block64(const char* at) {
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i lastControl = _mm_set1_epi8(0x1F);
        Block64 b;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * k));
            const auto bits = [&v](__m128i eq) { return static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(eq))); };
            b.quote |= bits(_mm_cmpeq_epi8(v, quote)) << (16 * k);
            b.backslash |= bits(_mm_cmpeq_epi8(v, backslash)) << (16 * k);
            // A byte at or below 0x1F is its own minimum with 0x1F (bytes compared unsigned).
            b.control |= bits(_mm_cmpeq_epi8(_mm_min_epu8(v, lastControl), v)) << (16 * k);
        }
        return b;
    }

    static constexpr uint64_t kEvenBits = 0x5555555555555555ull;
    static constexpr uint64_t kOddBits = ~kEvenBits;

    struct Escapes {
        uint64_t escaped = 0;       // the bytes that follow an escaping backslash
        bool escapedAfter = false;  // whether the first byte after the block does
    };
    // A run of backslashes escape one another in pairs, the first of each pair escaping the
    // byte after it: which bytes are escaped depends on whether the run starts on an even or
    // an odd byte. Runs that start on an even byte are found by adding their first bit (the
    // carry clears the run).
    static Escapes escapes(uint64_t backslash, bool escapedFirst) {
        // A first byte escaped from the block before is not the start of an escape.
        const uint64_t bs = backslash & ~static_cast<uint64_t>(escapedFirst);
        const uint64_t starts = bs & ~(bs << 1);
        const uint64_t evenRuns = bs & ~(bs + (starts & kEvenBits));
        const uint64_t oddRuns = bs & ~evenRuns;
        return {((evenRuns | (evenRuns << 1)) & kOddBits) | ((oddRuns | (oddRuns << 1)) & kEvenBits) |
                    static_cast<uint64_t>(escapedFirst),
                (oddRuns >> 63) != 0};
    }
#endif

    // The length of the escape that starts at `at` (a backslash), or 0 when it is not one.
    int escapeLength(qsizetype at) const {
        if (at + 1 >= n_) return 0;
        switch (p_[at + 1]) {
            case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                return 2;
            case 'u':
                if (at + 5 >= n_) return 0;
                for (int k = 2; k < 6; ++k) {
                    if (!std::isxdigit(static_cast<unsigned char>(p_[at + k]))) return 0;
                }
                return 6;
            default:
                return 0;
        }
    }

    static bool plain8(const char* at) {
        constexpr uint64_t ones = 0x0101010101010101ull;
        constexpr uint64_t highs = 0x8080808080808080ull;
        uint64_t x = 0;
        std::memcpy(&x, at, 8);
        const auto hasZero = [](uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
        // A byte below 0x20 (bytes of 0x80 and above are never below it).
        const bool control = ((x - ones * 0x20) & ~x & highs) != 0;
        return !control && !hasZero(x ^ (ones * '"')) && !hasZero(x ^ (ones * '\\'));
    }

    static constexpr qsizetype kProgressStep = 512 * 1024;

    const char* p_;
    qsizetype n_;
    qsizetype i_ = 0;
    std::function<void(qsizetype)> progress_;
};

// The top-level members of a large file, the large values left as text; nothing when the
// text is not a plain object the scanner can follow.
// `release`, when given, is told how far the text has been read (see Scanner::onProgress).
std::optional<Parsed> scanLarge(const std::shared_ptr<const QByteArray>& file,
                                std::function<void(qsizetype)> release = {}) {
    try {
        Scanner in(*file);
        in.onProgress(std::move(release));
        Parsed out;
        out.file = file;
        std::map<std::string, std::pair<qsizetype, qsizetype>> large;
        if (!in.eat('{')) return std::nullopt;
        if (!in.eat('}')) {
            for (;;) {
                in.skipSpace();
                const qsizetype k = in.pos();
                if (!in.string()) return std::nullopt;
                const std::string key = json::parse(in.view(k, in.pos())).get<std::string>();
                if (!in.eat(':')) return std::nullopt;
                in.skipSpace();
                const qsizetype v = in.pos();
                if (!in.value()) return std::nullopt;
                const qsizetype size = in.pos() - v;
                // A later copy of a key wins, as with the full parser.
                if (size >= SafePrefsStore::kLargeValue) {
                    out.small.erase(key);
                    large[key] = {v, size};
                } else {
                    large.erase(key);
                    out.small[key] = json::parse(in.view(v, in.pos()));
                }
                if (in.eat(',')) continue;
                if (in.eat('}')) break;
                return std::nullopt;
            }
        }
        if (!in.atEnd()) return std::nullopt;
        for (const auto& [key, at] : large) out.large.emplace_back(key, at.first, at.second);
        return out;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

#ifdef Q_OS_LINUX
// Files from this size on are mapped instead of read (mapWhole).
constexpr qint64 kMapFrom = 1024 * 1024;

// A large file's text mapped from the disk rather than copied: an earlier version's catalogue
// (megabytes) is not all in memory before the first frame. The pages read while the file is
// scanned are given back behind the scan (ReleaseRead); what is read again later (the
// catalogue's move, a write that keeps the text) comes back from the file. The mapping is safe
// because no one changes these files in place: every write makes a new ".tmp" (writeSnapshot
// removes an old one first) and renames it over the main file, so a mapped file keeps its text
// under whatever name it ends up with, as long as the mapping lives.
// nullptr when the file cannot be mapped; it is then read (readWhole).
std::shared_ptr<const QByteArray> mapWhole(QFile& f) {
    const qint64 size = f.size();
    if (size < kMapFrom) return nullptr;
    void* mapped = mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, f.handle(), 0);
    if (mapped == MAP_FAILED) return nullptr;
    (void)madvise(mapped, static_cast<size_t>(size), MADV_SEQUENTIAL);
    const auto length = static_cast<size_t>(size);
    return std::shared_ptr<const QByteArray>(
        new QByteArray(QByteArray::fromRawData(static_cast<const char*>(mapped), static_cast<qsizetype>(size))),
        [mapped, length](const QByteArray* text) {
            delete text;
            munmap(mapped, length);
        });
}

// Gives back the whole pages of a mapped text before `upTo` (from the last call on). They
// were never written, so a later read finds the file's bytes again.
class ReleaseRead {
public:
    explicit ReleaseRead(const QByteArray& text) : base_(text.constData()) {}
    void operator()(qsizetype upTo) {
        const auto page = static_cast<quintptr>(sysconf(_SC_PAGESIZE));
        const quintptr from = (reinterpret_cast<quintptr>(base_) + done_ + page - 1) / page * page;
        const quintptr to = (reinterpret_cast<quintptr>(base_) + upTo) / page * page;
        if (to <= from) return;
        (void)madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
        done_ = static_cast<qsizetype>(to - reinterpret_cast<quintptr>(base_));
    }

private:
    const char* base_;
    qsizetype done_ = 0;
};
#endif

// A file's whole text, where it is not mapped. A large one (an earlier version's catalogue,
// megabytes) is read into memory the system may give in huge pages: in 4 KB pages, filling it
// cost thousands of page faults, several times the copy itself, before the first frame.
// nullptr when the file cannot be read to its end: such a file is unreadable, never empty.
std::shared_ptr<const QByteArray> readWhole(QFile& f) {
#ifdef Q_OS_LINUX
    constexpr qint64 kHugePage = 2 * 1024 * 1024;
    const qint64 size = f.size();
    if (size >= 2 * kHugePage) {
        // One huge page more than needed, so that the text can start on a huge page's boundary.
        const size_t length = static_cast<size_t>((size + kHugePage - 1) / kHugePage * kHugePage + kHugePage);
        void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped != MAP_FAILED) {
            const auto base = reinterpret_cast<quintptr>(mapped);
            char* at = reinterpret_cast<char*>((base + kHugePage - 1) / kHugePage * kHugePage);
            (void)madvise(at, static_cast<size_t>(length - (at - static_cast<char*>(mapped))), MADV_HUGEPAGE);
            qint64 got = 0;
            while (got < size) {
                const qint64 n = f.read(at + got, size - got);
                if (n <= 0) break;
                got += n;
            }
            if (got == size && f.atEnd()) {
                return std::shared_ptr<const QByteArray>(new QByteArray(QByteArray::fromRawData(at, size)),
                                                         [mapped, length](const QByteArray* text) {
                                                             delete text;
                                                             munmap(mapped, length);
                                                         });
            }
            munmap(mapped, length);
            if (!f.seek(0)) return nullptr;
        }
    }
#endif
    QByteArray all = f.readAll();
    if (f.error() != QFileDevice::NoError) return nullptr;
    return std::make_shared<QByteArray>(std::move(all));
}

// Reads one preferences file: nothing when it is absent or blank, the object when it
// holds one, else the reason it cannot be used.
ParseResult parseFile(const QString& path) {
    QFile f(path);
    if (!f.exists()) return Missing{};
    if (!f.open(QIODevice::ReadOnly)) return Failed{f.errorString()};
    std::shared_ptr<const QByteArray> bytes;
    bool scanned = false;
#ifdef Q_OS_LINUX
    bytes = mapWhole(f);
    if (bytes) {
        scanned = true;
        if (auto parsed = scanLarge(bytes, ReleaseRead(*bytes))) return std::move(*parsed);
    }
#endif
    if (!bytes) bytes = readWhole(f);
    // A file that is there but cannot be read is damage, set aside and recovered from; read as
    // empty, it would be replaced by the next write.
    if (!bytes) return Failed{f.errorString()};
    if (bytes->trimmed().isEmpty()) return Missing{};
    if (!scanned && bytes->size() >= SafePrefsStore::kLargeValue) {
        if (auto parsed = scanLarge(bytes)) return std::move(*parsed);
    }
    try {
        Json j = json::parse(std::string_view(bytes->constData(), static_cast<size_t>(bytes->size())));
        if (!j.is_object()) return Failed{QStringLiteral("not a JSON object")};
        Parsed out;
        out.small = std::move(j);
        return out;
    } catch (const std::exception& e) {
        return Failed{QString::fromUtf8(e.what())};
    }
}

// The file's text: the decoded values as written by the JSON writer, and the large ones put
// back as the file held them.
QByteArray fileText(const std::string& small, const std::vector<std::pair<std::string, std::string_view>>& large) {
    if (large.empty()) return QByteArray(small.data(), static_cast<qsizetype>(small.size()));
    QByteArray out;
    qsizetype size = static_cast<qsizetype>(small.size());
    for (const auto& [key, text] : large) size += static_cast<qsizetype>(key.size() + text.size()) + 8;
    out.reserve(size);
    out.append(small.data(), static_cast<qsizetype>(small.size()) - 1);  // without the closing brace
    bool first = small == "{}";
    for (const auto& [key, text] : large) {
        if (!first) out.append(',');
        first = false;
        const std::string name = Json(key).dump(-1, ' ', false, Json::error_handler_t::replace);
        out.append(name.data(), static_cast<qsizetype>(name.size()));
        out.append(':');
        out.append(text.data(), static_cast<qsizetype>(text.size()));
    }
    out.append('}');
    return out;
}

std::filesystem::path fsPath(const QString& p) {
#ifdef Q_OS_WIN
    return std::filesystem::path(p.toStdWString());
#else
    return std::filesystem::path(p.toStdString());
#endif
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// The renames are only durable once the folder that holds the names is on the disk too.
void syncFolder(const QString& dir) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot open " + dir.toStdString());
    const int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) throw std::runtime_error("folder fsync failed");
#else
    Q_UNUSED(dir);
#endif
}

// One write job: the snapshot goes to ".tmp", flushed to the disk, the main file
// becomes ".bak", ".tmp" becomes the main file and the folder is flushed. Every file is
// readable by the user only: the preferences hold the user's data.
bool writeSnapshot(const QString& path, const QByteArray& snapshot) {
    try {
        const QString dir = QFileInfo(path).absolutePath();
        if (!paths::ensurePrivateDir(dir)) throw std::runtime_error("cannot create " + dir.toStdString());
        const QString tmp = path + QStringLiteral(".tmp");
        // A new file, never the old ".tmp" cut short: a start that found its newest state only
        // there may still be reading its text (mapWhole).
        if (QFileInfo::exists(tmp) && !QFile::remove(tmp))
            throw std::runtime_error("cannot replace " + tmp.toStdString());
        {
            QFile f(tmp);
            if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw std::runtime_error(f.errorString().toStdString());
            f.setPermissions(kOwnerOnly);
            if (f.write(snapshot) != snapshot.size())
                throw std::runtime_error(f.errorString().toStdString());
            if (!f.flush()) throw std::runtime_error(f.errorString().toStdString());
#ifdef Q_OS_WIN
            _commit(f.handle());
#else
            if (::fsync(f.handle()) != 0) throw std::runtime_error("fsync failed");
#endif
            f.close();
        }
        const QString bak = path + QStringLiteral(".bak");
        if (QFileInfo::exists(path)) {
            std::filesystem::rename(fsPath(path), fsPath(bak));
            // A file written by an earlier version may be readable by others.
            QFile::setPermissions(bak, kOwnerOnly);
        }
        std::filesystem::rename(fsPath(tmp), fsPath(path));
        syncFolder(dir);
        return true;
    } catch (const std::exception& e) {
        qDebug().noquote() << "preferences save failed:" << e.what();
        return false;
    }
}

}  // namespace

SafePrefsStore::SafePrefsStore(QString path) : path_(std::move(path)), writer_(new QThreadPool) {
    // One worker keeps the jobs strictly in the order of the calls.
    writer_->setMaxThreadCount(1);
    writer_->setExpiryTimeout(-1);
}

SafePrefsStore::~SafePrefsStore() { writer_->waitForDone(); }

QString SafePrefsStore::path() {
    if (path_.isEmpty()) path_ = paths::join(paths::appSupportDir(), kFileName);
    return path_;
}

std::optional<QString> SafePrefsStore::recoveryNote() { return noteSlot(); }
void SafePrefsStore::clearRecoveryNoteForTest() { noteSlot().reset(); }

QCoro::Task<> SafePrefsStore::load() {
    if (loaded_flag_) co_return;
    loaded_flag_ = true;
    const QString file = path();

    std::optional<QString> note;
    bool mainMissing = false;
    const auto adopt = [this](const Parsed& parsed) {
        loaded_ = parsed.small;
        large_.clear();
        for (const auto& [key, from, size] : parsed.large) large_[key] = LargeText{parsed.file, from, size};
    };
    const ParseResult main = parseFile(file);
    if (auto* obj = std::get_if<Parsed>(&main)) {
        adopt(*obj);
        co_return;
    }
    if (auto* failed = std::get_if<Failed>(&main)) {
        note = QString::fromUtf8("main: ") + failed->error;
        qDebug().noquote() << "preferences file damaged:" << file << failed->error;
        const QString aside =
            file + QString::fromUtf8(".corrupt-") + QString::number(QDateTime::currentMSecsSinceEpoch());
        std::error_code ec;
        std::filesystem::rename(fsPath(file), fsPath(aside), ec);
    } else {
        mainMissing = true;
    }

    // A write that was interrupted between its two renames leaves the newest state
    // only in ".tmp": prefer it to the older backup.
    if (mainMissing) {
        const ParseResult tmp = parseFile(file + QString::fromUtf8(".tmp"));
        if (auto* obj = std::get_if<Parsed>(&tmp)) {
            noteSlot() = QString::fromUtf8("main: missing → restored from .tmp");
            adopt(*obj);
            co_await first_frame::settle(persist());
            co_return;
        }
    }

    const ParseResult bak = parseFile(file + QString::fromUtf8(".bak"));
    if (auto* obj = std::get_if<Parsed>(&bak)) {
        noteSlot() = note.value_or(QString::fromUtf8("main: missing")) +
                     QString::fromUtf8(" → restored from .bak");
        adopt(*obj);
        co_await first_frame::settle(persist());
        co_return;
    }
    if (auto* failed = std::get_if<Failed>(&bak)) {
        note = note.value_or(QString()) + QString::fromUtf8(" · bak: ") + failed->error;
    }
    if (note) noteSlot() = note;
    loaded_ = Json::object();
}

QCoro::Task<bool> SafePrefsStore::persist() {
    // The file is written as it stands once the gate opens: held writes keep their order.
    co_await first_frame::passed();
    std::string text = loaded_.dump(-1, ' ', false, Json::error_handler_t::replace);
    // The large values are copied into the file's text by the writer, not here.
    std::vector<std::pair<std::string, std::string_view>> large;
    std::vector<std::shared_ptr<const QByteArray>> sources;
    for (const auto& [key, t] : large_) {
        large.emplace_back(key, t.text());
        sources.push_back(t.file);
    }
    const QString file = path();
    QFuture<bool> job = QtConcurrent::run(writer_.get(), [file, text = std::move(text), large = std::move(large),
                                                          sources = std::move(sources)] {
        // `sources` holds the texts that `large` points into.
        return writeSnapshot(file, fileText(text, large));
    });
    auto result = co_await job;
    co_return result;
}

QCoro::Task<Json> SafePrefsStore::getAll() {
    co_await load();
    Json out = Json::object();
    const std::string prefix = kKeyPrefix.toStdString();
    for (auto it = loaded_.begin(); it != loaded_.end(); ++it) {
        if (it.key().rfind(prefix, 0) == 0) out[it.key()] = it.value();
    }
    co_return out;
}

std::vector<std::string> SafePrefsStore::largeKeys() const {
    std::vector<std::string> keys;
    for (const auto& entry : large_) keys.push_back(entry.first);
    return keys;
}

QCoro::Task<std::optional<QString>> SafePrefsStore::readLargeText(QString fullKey) {
    co_await load();
    const auto it = large_.find(fullKey.toStdString());
    if (it == large_.end()) co_return std::nullopt;
    auto job = async::takeResult(QtConcurrent::run([t = it->second]() -> std::optional<QString> {
        const auto value = json::tryParse(t.text());
        if (!value || !value->is_string()) return std::nullopt;
        return QString::fromStdString(value->get_ref<const std::string&>());
    }));
    auto value = co_await std::move(job);
    co_return value;
}

std::optional<Json> SafePrefsStore::readLargeNow(const std::string& fullKey) const {
    const auto it = large_.find(fullKey);
    if (it == large_.end()) return std::nullopt;
    return json::tryParse(it->second.text());
}

void SafePrefsStore::forget(const std::string& fullKey) { large_.erase(fullKey); }

QCoro::Task<Json> SafePrefsStore::getAllWithParameters(const QString&, std::optional<QStringList>) {
    auto result = co_await getAll();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::setValue(QString, QString fullKey, Json value) {
    co_await load();
    forget(fullKey.toStdString());
    loaded_[fullKey.toStdString()] = std::move(value);
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::setValues(std::vector<std::pair<QString, Json>> entries) {
    co_await load();
    for (auto& [key, value] : entries) {
        forget(key.toStdString());
        loaded_[key.toStdString()] = std::move(value);
    }
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::remove(QString fullKey) {
    co_await load();
    forget(fullKey.toStdString());
    loaded_.erase(fullKey.toStdString());
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::removeMany(std::vector<QString> fullKeys) {
    co_await load();
    for (const QString& key : fullKeys) {
        forget(key.toStdString());
        loaded_.erase(key.toStdString());
    }
    auto result = co_await persist();
    co_return result;
}

QCoro::Task<bool> SafePrefsStore::removeEverywhere(QString fullKey) {
    co_await load();
    forget(fullKey.toStdString());
    loaded_.erase(fullKey.toStdString());
    // The first write leaves the value in the backup (the old main file); the second one
    // makes the backup a copy without it.
    const bool first = co_await persist();
    const bool second = co_await persist();
    co_return first && second;
}
