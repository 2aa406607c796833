// Checks of the host's Win32 helpers, run under Windows or Wine by host/win/check.sh.
// Run it with extra arguments (check.sh passes `alpha "beta gamma"`) to also check the
// process's own command line.

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "../host_util.h"

using namespace kavrel::host;

namespace {

// Running totals that Expect updates; wmain prints both and exits with 1 when any check failed.
int g_passed = 0;
int g_failed = 0;

// Quotes the text and writes every byte outside printable ASCII as \xNN, so a wrong UTF-8 result
// shows byte by byte; for example, the bytes c3 a9 print as "\xc3\xa9".
std::string Printable(const std::string& text) {
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            // Eight bytes hold the five that "\x" plus two hex digits and the terminating NUL
            // need.
            std::snprintf(hex, sizeof(hex), "\\x%02x", c);
            out += hex;
        }
    }
    return out + "\"";
}

std::string Printable(const std::vector<std::string>& list) {
    std::string out = "{";
    for (size_t i = 0; i < list.size(); ++i) out += (i ? ", " : "") + Printable(list[i]);
    return out + "}";
}

std::string Printable(const ScaledRect& r) {
    char text[96];
    std::snprintf(text, sizeof(text), "(%d,%d) %dx%d", r.x, r.y, r.width, r.height);
    return text;
}

// The switch names every enumerator; "?" only appears for a value cast in from outside the
// enumeration.
std::string Printable(RunningInstance outcome) {
    switch (outcome) {
        case RunningInstance::WindowShown:
            return "WindowShown";
        case RunningInstance::Gone:
            return "Gone";
        case RunningInstance::TimedOut:
            return "TimedOut";
    }
    return "?";
}
std::string Printable(DWORD value) {
    return std::to_string(value);
}
std::string Printable(HWND value) {
    return std::to_string(reinterpret_cast<uintptr_t>(value));
}

// Both values share one type T, so callers build the expected value in the actual's type
// (DWORD{250}, a HWND); on a mismatch it prints expected before actual through the matching
// Printable overload.
template <typename T>
void Expect(const char* what, const T& actual, const T& expected) {
    if (actual == expected) {
        ++g_passed;
        return;
    }
    ++g_failed;
    std::printf("FAIL %s\n  expected %s\n  actual   %s\n", what, Printable(expected).c_str(),
                Printable(actual).c_str());
}

void TestWideToUtf8() {
    Expect("null gives empty", WideToUtf8(nullptr), std::string());
    struct Case {
        const char* what;
        const wchar_t* input;
        std::string expected;
    };
    // An unpaired or reversed surrogate is expected to make the whole conversion yield an empty
    // string, not a partial result or replacement characters.
    const Case cases[] = {
        {"empty", L"", ""},
        {"ascii", L"--flag=1", "--flag=1"},
        {"arabic", L"\u0643\u0627\u0641\u0631\u064a\u0644",
         "\xd9\x83\xd8\xa7\xd9\x81\xd8\xb1\xd9\x8a\xd9\x84"},
        {"surrogate pair (U+1F600)", L"\xd83d\xde00", "\xf0\x9f\x98\x80"},
        {"unpaired high surrogate", L"a\xd800z", ""},
        {"unpaired low surrogate at end", L"ab\xdc00", ""},
        {"reversed pair", L"\xde00\xd83d", ""},
    };
    for (const Case& c : cases) Expect(c.what, WideToUtf8(c.input), c.expected);
}

void TestSplitEntryArguments() {
    using Args = std::vector<std::string>;
    struct Case {
        const char* what;
        const wchar_t* commandLine;
        Args expected;
    };
    // The first token is always dropped as the program path, even when quoted with blanks, and an
    // argument that fails conversion still takes its slot as "" so later arguments keep their
    // positions.
    const Case cases[] = {
        {"second argument quoted with a blank",
         L"C:\\Kavrel\\kavrel_mobile.exe --mode \"second arg\"", Args{"--mode", "second arg"}},
        {"program path with blanks is skipped",
         L"\"C:\\Program Files\\Kavrel\\kavrel_mobile.exe\" one", Args{"one"}},
        {"program path alone", L"kavrel_mobile.exe", Args{}},
        {"empty command line", L"", Args{}},
        {"null command line", nullptr, Args{}},
        {"escaped quote inside an argument", L"app.exe \"say \\\"hi\\\"\"", Args{"say \"hi\""}},
        {"unconvertible argument keeps its place", L"app.exe a \xd800 c", Args{"a", "", "c"}},
        {"arabic argument", L"app.exe \"\u0645\u062a\u062c\u0631 1\"",
         Args{"\xd9\x85\xd8\xaa\xd8\xac\xd8\xb1 1"}},
    };
    for (const Case& c : cases) Expect(c.what, SplitEntryArguments(c.commandLine), c.expected);
}

// The process's own command line must give what the C runtime handed to wmain, minus the
// program path.
void TestCollectEntryArguments(int argc, wchar_t** argv) {
    std::vector<std::string> expected;
    // argv[0] is skipped to match CollectEntryArguments dropping the program path.
    for (int i = 1; i < argc; ++i) expected.push_back(WideToUtf8(argv[i]));
    Expect("own command line", CollectEntryArguments(), expected);
}

void TestScaleRect() {
    struct Case {
        const char* what;
        unsigned dpi;
        int x, y, width, height;
        ScaledRect expected;
    };
    // The expected values are value*dpi/96 truncated toward zero: 10*168/96 = 17.5 gives 17,
    // 1279*108/96 = 1438.875 gives 1438, and -5*120/96 = -6.25 gives -6.
    const Case cases[] = {
        {"96 DPI keeps logical pixels", 96, 10, 10, 1280, 720, {10, 10, 1280, 720}},
        {"120 DPI (125 %)", 120, 10, 10, 1280, 720, {12, 12, 1600, 900}},
        {"144 DPI (150 %)", 144, 10, 10, 1280, 720, {15, 15, 1920, 1080}},
        {"168 DPI (175 %) truncates 17.5", 168, 10, 10, 1280, 720, {17, 17, 2240, 1260}},
        {"108 DPI truncates 11.25", 108, 10, 10, 1279, 719, {11, 11, 1438, 808}},
        {"negative origin truncates toward zero", 120, -5, -10, 1280, 720, {-6, -12, 1600, 900}},
    };
    for (const Case& c : cases) {
        Expect(c.what, ScaleRect(c.x, c.y, c.width, c.height, c.dpi), c.expected);
    }
}

// A first copy as the second copy sees it: its window turns up (hidden until it has drawn,
// then visible) or its mutex comes free after so many polls.
struct FakeFirstCopy {
    // Number of completed polls from which the window is visible or the mutex is free; -1 keeps
    // that event from ever happening.
    int pollsUntilVisible = -1;  // -1: never
    int pollsUntilMutexFree = -1;
    int polls = 0;
    DWORD waitedMs = 0;
    // Any non-null value serves; the test only compares it against the window the result reports.
    HWND window = reinterpret_cast<HWND>(0x1234);

    RunningInstanceProbes Probes() {
        return {
            [this]() -> HWND {
                // With pollsUntilVisible 0 the window is visible before any wait, which is what
                // gives the "no waiting" case its 0 ms.
                return pollsUntilVisible >= 0 && polls >= pollsUntilVisible ? window : nullptr;
            },
            [this](DWORD ms) {
                // Each wait adds the requested time and counts one poll, then reports the mutex as
                // acquired once the poll count reaches pollsUntilMutexFree.
                waitedMs += ms;
                ++polls;
                return pollsUntilMutexFree >= 0 && polls >= pollsUntilMutexFree;
            },
        };
    }
};

void TestAwaitRunningInstance() {
    struct Case {
        const char* what;
        int pollsUntilVisible;
        int pollsUntilMutexFree;
        RunningInstance expected;
        DWORD expectedWaitMs;
    };
    // With 5000 ms in 100 ms steps there are at most 50 polls: a window visible from poll 50 is
    // still found after the last wait, while one from poll 51 times out, and a mutex freed at poll
    // 4 ends the wait at 400 ms.
    const Case cases[] = {
        {"window already shown: no waiting", 0, -1, RunningInstance::WindowShown, 0},
        {"window shows after 3 polls", 3, -1, RunningInstance::WindowShown, 300},
        {"first copy ends while we wait", -1, 4, RunningInstance::Gone, 400},
        {"nothing within 5 s: give up", -1, -1, RunningInstance::TimedOut, 5000},
        {"window shows on the last poll", 50, -1, RunningInstance::WindowShown, 5000},
        {"window shows too late", 51, -1, RunningInstance::TimedOut, 5000},
    };
    for (const Case& c : cases) {
        FakeFirstCopy first;
        first.pollsUntilVisible = c.pollsUntilVisible;
        first.pollsUntilMutexFree = c.pollsUntilMutexFree;
        const RunningInstanceResult result = AwaitRunningInstance(first.Probes(), 5000, 100);
        Expect(c.what, result.outcome, c.expected);
        Expect(c.what, first.waitedMs, c.expectedWaitMs);
        // Only a WindowShown outcome carries a window; Gone and TimedOut must report null.
        const HWND expectedWindow =
            c.expected == RunningInstance::WindowShown ? first.window : nullptr;
        Expect(c.what, result.window, expectedWindow);
    }

    // A total that is not a multiple of the step: the last wait is cut to what is left.
    FakeFirstCopy first;
    // Neither probe ever succeeds here, so the waits run 100, 100 and then the 50 ms left,
    // totalling 250.
    AwaitRunningInstance(first.Probes(), 250, 100);
    Expect("last wait cut to the remaining time", first.waitedMs, DWORD{250});
}

}  // namespace

// Every group runs even after failures, so one run reports all of them; the exit code is 0 only
// when nothing failed.
int wmain(int argc, wchar_t** argv) {
    TestWideToUtf8();
    TestSplitEntryArguments();
    TestCollectEntryArguments(argc, argv);
    TestScaleRect();
    TestAwaitRunningInstance();
    std::printf("%d passed, %d failed\n", g_passed, g_failed);
    return g_failed == 0 ? 0 : 1;
}
