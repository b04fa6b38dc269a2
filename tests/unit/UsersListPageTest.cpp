// The users list screen's controller over records it is handed: the token it loads with, the error
// texts, the whole list after a load, the reload when a profile closes, and loads that end late.
#include "admin/UsersListPage.h"
#include "TestContext.h"
#include "admin/ManageUserProfilePage.h"
#include "dashboard/DashboardPage.h"
#include "foundation/Errors.h"
#include "foundation/Navigator.h"
#include "session/UserProvider.h"

#include <QCoroSignal>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Gate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

// Stands in for the server: answers each load with `users`, or throws `error`; while `held`, a load
// waits for the gate and answers with what is set when the gate opens.
struct FakeSource {
    QList<QVariantMap> users;
    std::optional<QString> error;
    bool held = false;
    Gate gate;
    QStringList tokens;

    static QCoro::Task<QList<QVariantMap>> load(FakeSource *self, QString token) {
        self->tokens << token;
        if (self->held) co_await qCoro(&self->gate, &Gate::opened);
        if (self->error) throw ClientError(*self->error);
        // A copy: QCoro moves from a non-const lvalue given to co_return.
        co_return QList<QVariantMap>(self->users);
    }
    UsersListPage::Source source() {
        return [this](QString token) { return load(this, std::move(token)); };
    }
};

QList<QVariantMap> someUsers() {
    return {{{"user_id", qint64(2)}, {"username", "thabo"}, {"first_name", "Thabo"}, {"studentgrade", "7"}},
            {{"user_id", qint64(3)}, {"username", "anna"}, {"first_name", "Anna"}, {"studentgrade", "10"}},
            {{"id", qint64(4)}}};
}

class UsersListPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ctx->userProvider().setUser(QVariantMap{{"username", "admin"}, {"role", "um_admin"}}, QStringLiteral("tok"));
        source.users = someUsers();
        page = makePage<UsersListPage>(ctx.context());
        page->setSource(source.source());
    }
    void TearDown() override { ctx->navigator().clear(); }

    // Puts the list on the stack; its first load starts by itself once it is shown.
    void show() {
        ASSERT_TRUE(page->loading()) << "the list starts loading";
        ctx->navigator().push(page);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }));
    }
    void load() { await(page->launch(&UsersListPage::_fetchUsers)); }
    int shown() { return page->users().rowCount(); }
    ManageUserProfilePage *profile() { return ctx->navigator().top<ManageUserProfilePage>(); }

    TestContext ctx;
    FakeSource source;
    std::shared_ptr<UsersListPage> page;
};

TEST_F(UsersListPageTest, LoadsWithTheTokenOfTheSignedInAdministrator) {
    show();
    EXPECT_EQ(source.tokens, QStringList{"tok"});
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(shown(), 3);
    EXPECT_EQ(page->emptyText(), "No users found");
}

TEST_F(UsersListPageTest, FailedLoadsShowTheirText) {
    struct Case {
        const char *what;
        std::optional<QString> token;
        std::optional<QString> error;
        QString expected;
    };
    const Case cases[] = {
        {"no token", std::nullopt, std::nullopt, "Authentication token not found. Please log in again."},
        {"an empty token", QString(""), std::nullopt, "Authentication token not found. Please log in again."},
        {"a rejected token", QString("tok"), QString("Authentication failed. Please log in again."),
         "Error loading users: Exception: Authentication failed. Please log in again."},
        {"a server message with markup", QString("tok"), QString("Server error (500): <b>down</b>"),
         "Error loading users: Exception: Server error (500): <b>down</b>"},
    };
    show();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        source.tokens.clear();
        ctx->userProvider().setUser(ctx->userProvider().userData(), c.token);
        source.error = c.error;
        load();
        EXPECT_FALSE(page->loading());
        EXPECT_TRUE(page->failed());
        EXPECT_EQ(page->errorText(), c.expected);
        EXPECT_EQ(source.tokens.size(), c.error ? 1 : 0) << "no request goes out without a token";
        EXPECT_EQ(page->users().totalCount(), 3) << "the previous list is kept, not shown";
    }
    // Retry with a token and a server that answers.
    ctx->userProvider().setUser(ctx->userProvider().userData(), QStringLiteral("tok"));
    source.error.reset();
    load();
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(page->errorMessage(), std::nullopt);
    EXPECT_EQ(page->errorText(), "An error occurred") << "the view's fallback text";
}

TEST_F(UsersListPageTest, AfterALoadTheWholeListShowsUntilTheSearchTextChanges) {
    show();
    page->setSearchText("  Thabo ");
    EXPECT_EQ(shown(), 1);
    EXPECT_EQ(page->emptyText(), "No users match your search");
    page->setSearchText("nobody");
    EXPECT_EQ(shown(), 0);

    page->refresh();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !page->loading(); }));
    EXPECT_EQ(page->searchText(), "nobody");
    EXPECT_EQ(shown(), 3) << "a load shows every record, whatever is typed";
    page->setSearchText("nobod");
    EXPECT_EQ(shown(), 0);
    page->setSearchText("");
    EXPECT_EQ(shown(), 3) << "clearing the search shows every record";
    EXPECT_EQ(page->emptyText(), "No users found");
}

TEST_F(UsersListPageTest, ClosingAProfileLoadsTheListAgain) {
    show();
    page->setSearchText("anna");
    page->openUser(0);
    ASSERT_NE(profile(), nullptr);
    ManageUserProfilePage *first = profile();
    page->openUser(0); // a second tap before the profile shows opens nothing more
    EXPECT_EQ(ctx->navigator().depth(), 2);
    EXPECT_EQ(first->currentUser().value("username"), "anna");
    EXPECT_EQ(source.tokens.size(), 1) << "opening loads nothing";

    source.users.removeFirst();
    ctx->navigator().pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.tokens.size() == 2 && !page->loading(); }));
    EXPECT_EQ(shown(), 2);

    // Also when the profile is closed by replacing it.
    page->openUser(1);
    ASSERT_NE(profile(), nullptr);
    EXPECT_EQ(profile()->currentUser(), (QVariantMap{{"id", qint64(4)}}));
    ctx->navigator().replace(makePage<DashboardPage>(ctx.context()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return source.tokens.size() == 3 && !page->loading(); }));

    // Rows that do not exist open nothing.
    ctx->navigator().pop();
    ASSERT_EQ(ctx->navigator().currentPage(), page.get());
    page->openUser(-1);
    page->openUser(2);
    EXPECT_EQ(ctx->navigator().depth(), 1);
}

TEST_F(UsersListPageTest, ALoadThatEndsLateChangesNothing) {
    show();
    // A load overtaken by a newer one leaves the screen to the newer one.
    source.held = true;
    page->refresh();
    EXPECT_TRUE(page->loading());
    source.held = false;
    source.users = {someUsers()[0]};
    load();
    EXPECT_EQ(shown(), 1);
    source.users = someUsers();
    emit source.gate.opened();
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(), 1);
    EXPECT_FALSE(page->loading());

    // A load that ends after the screen closed.
    source.held = true;
    page->refresh();
    ctx->navigator().pop();
    EXPECT_FALSE(page->mounted());
    source.error = QStringLiteral("late");
    emit source.gate.opened();
    QCoreApplication::processEvents();
    EXPECT_FALSE(page->failed());
    EXPECT_EQ(shown(), 1);
}

} // namespace

#include "UsersListPageTest.moc"
