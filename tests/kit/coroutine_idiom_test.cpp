// How screens await: the submit helper releases its work exactly once however the flow
// ends, and no source of the program writes a lambda inside a co_await, where GCC 12
// destroys the closure twice (its captures, a QString or a shared pointer, are then freed
// twice; AddressSanitizer reports it in the awaited coroutine's frame).

#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>

#include "core/api_exception.h"
#include "core/completer.h"
#include "shell/shell_fixture.h"
#include "kit/controls.h"
#include "kit/submit.h"

namespace kit_test {
namespace {

class CoroutineIdiomTest : public shell_test::ShellTest {};

// A service call whose answer the test gives; it resumes its awaiter nested inside its
// own end, as every QCoro task does.
struct Answer {
    async::Completer<int> given;
    std::exception_ptr error;
    QCoro::Task<int> call() {
        auto waiting = given.wait();
        const int v = co_await std::move(waiting);
        if (error) std::rethrow_exception(error);
        co_return v;
    }
};

// A screen's flow: submit, then leave the page while still inside the finished call.
QCoro::Task<bool> submitThenLeave(QPointer<QWidget> page, QPointer<QAbstractButton> button,
                                  std::shared_ptr<QString> captured, std::shared_ptr<Answer> answer) {
    kit::SubmitWork work = [captured, answer]() -> QCoro::Task<> {
        auto call = answer->call();
        (void)co_await std::move(call);
        captured->append(QStringLiteral(" ✓"));
    };
    auto running = kit::runSubmit(button, std::move(work));
    const bool ok = co_await std::move(running);
    delete page.data();
    co_return ok;
}

TEST_F(CoroutineIdiomTest, ASubmitReleasesItsWorkOnceWhetherThePageLeavesAfterOrGoesDuringIt) {
    struct Case {
        const char* name;
        bool pageGoesDuring;
        std::exception_ptr error;
        bool ok;
    };
    const Case cases[] = {
        {"sent, then the page leaves", false, nullptr, true},
        {"refused, then the page leaves", false, std::make_exception_ptr(ApiException(QStringLiteral("انتظر"), 429)), false},
        {"the page goes while it runs, then it is refused", true,
         std::make_exception_ptr(ApiException(QStringLiteral("انتظر"), 429)), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<QWidget> page(new QWidget(window_.get()));
        QPointer<QAbstractButton> button(new kit::BusyButton(QStringLiteral("أرسل"), QStringLiteral("send"), page));
        page->show();
        auto captured = std::make_shared<QString>(QStringLiteral("رمز"));
        auto answer = std::make_shared<Answer>();
        answer->error = c.error;
        auto flow = submitThenLeave(page, button, captured, answer);
        harness::drainEvents();
        ASSERT_TRUE(button && !button->isEnabled());
        if (c.pageGoesDuring) delete page.data();
        answer->given.complete(1);
        EXPECT_EQ(harness::runTask(std::move(flow)), c.ok);
        harness::drainEvents();
        EXPECT_FALSE(page);
        // Only the test holds the capture now: the work's copy went exactly once.
        EXPECT_EQ(captured.use_count(), 1);
        EXPECT_EQ(*captured, c.ok ? QStringLiteral("رمز ✓") : QStringLiteral("رمز"));
    }
}

// Comments and literals blanked out, so that only code is looked at.
QString codeOnly(const QString& source) {
    QString out = source;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out[i];
        if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'/') {
            while (i < out.size() && out[i] != u'\n') out[i++] = u' ';
        } else if (c == u'/' && i + 1 < out.size() && out[i + 1] == u'*') {
            const qsizetype end = out.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? out.size() : end + 2;
            for (; i < stop; ++i)
                if (out[i] != u'\n') out[i] = u' ';
            --i;
        } else if (c == u'"' || c == u'\'') {
            for (++i; i < out.size() && out[i] != c; ++i) {
                if (out[i] == u'\\' && i + 1 < out.size()) out[i++] = u' ';
                out[i] = u' ';
            }
        }
    }
    return out;
}

// Lines (1-based) where a lambda is written inside the expression a co_await belongs to,
// from the co_await to the end of its statement or of the bracket around it.
std::vector<int> lambdasInsideCoAwait(const QString& source) {
    const QString code = codeOnly(source);
    std::vector<int> lines;
    static const QRegularExpression keyword(QStringLiteral("\\bco_await\\b"));
    for (auto it = keyword.globalMatch(code); it.hasNext();) {
        const auto m = it.next();
        int depth = 0;
        for (qsizetype i = m.capturedEnd(); i < code.size(); ++i) {
            const QChar c = code[i];
            if (c == u'(' || c == u'[' || c == u'{') {
                if (c == u'[') {
                    qsizetype k = i - 1;
                    while (k >= 0 && code[k].isSpace()) --k;
                    // A bracket after an operand is a subscript; after these it opens a lambda.
                    if (k >= 0 && QStringLiteral("(,={").contains(code[k])) {
                        lines.push_back(static_cast<int>(code.left(m.capturedStart()).count(u'\n')) + 1);
                        break;
                    }
                }
                ++depth;
            } else if (c == u')' || c == u']' || c == u'}') {
                if (depth-- == 0) break;
            } else if ((c == u';' || c == u',') && depth == 0) {
                break;
            }
        }
    }
    return lines;
}

TEST(CoroutineIdiom, TheCheckFindsLambdasInsideACoAwaitOnly) {
    struct Case {
        const char* code;
        std::vector<int> lines;
    };
    const Case cases[] = {
        {"co_await runSubmit(button, [self]() -> QCoro::Task<> { co_return; });", {1}},
        {"x = co_await run(self,\n    key, [] { return 1; });", {1}},
        {"co_await f(items[0]);\nauto g = [p] { return p; };", {}},
        {"Work w = [p]() -> Task<> { co_await g(); };\nauto t = run(std::move(w));\nco_await std::move(t);", {}},
        {"// co_await f([p] {});\nconst char* s = \"co_await f([p] {})\";", {}},
        {"if (co_await ok()) use([p] { return p; });", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(lambdasInsideCoAwait(QString::fromUtf8(c.code)), c.lines);
    }
}

TEST(CoroutineIdiom, NoSourceWritesALambdaInsideACoAwait) {
    QStringList found;
    for (const char* folder : {"app", "tests", "tools", "host"}) {
        QDirIterator it(QStringLiteral(KAVREL_SOURCE_DIR "/") + QLatin1String(folder), {"*.cpp", "*.h"}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            for (int line : lambdasInsideCoAwait(QString::fromUtf8(file.readAll())))
                found << path.mid(static_cast<qsizetype>(sizeof(KAVREL_SOURCE_DIR))) + u':' + QString::number(line);
        }
    }
    EXPECT_TRUE(found.isEmpty()) << "name the lambda before the co_await:\n"
                                 << found.join(u'\n').toStdString();
}

}  // namespace
}  // namespace kit_test
