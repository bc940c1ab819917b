#include "PreferencesController.h"

#include "ConnectionTestText.h"
#include "DelayedAlert.h"
#include "IconLabel.h"
#include "Printers.h"
#include "Sheets.h"
#include "UserDefaults.h"
#include "WaitFor.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <tuple>
#include <vector>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

/// A connection test as its test sees it.
struct ConnectionTestRecord {
    FTPConnectionTestRequest request;
    FTPConnectionTestHandler handler;
    bool isRunning = true;
};

class RecordedConnectionTest final : public FTPConnectionTest {
public:
    explicit RecordedConnectionTest(std::shared_ptr<ConnectionTestRecord> record)
        : m_record(std::move(record))
    {
    }
    ~RecordedConnectionTest() override { m_record->isRunning = false; }

private:
    std::shared_ptr<ConnectionTestRecord> m_record;
};

class PreferencesControllerTest : public ::testing::Test {
protected:
    PreferencesControllerTest()
    {
        setDelayedAlertPresenter([this](const QString& message, const QString& informative) {
            m_alerts.append({ message, informative });
        });
    }
    ~PreferencesControllerTest() override { setDelayedAlertPresenter(nullptr); }

    void set(const QHash<QString, QJsonValue>& values) { ASSERT_TRUE(m_defaults.store(values)); }
    QJsonObject stored() const
    {
        QFile file(m_defaults.filePath());
        return file.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(file.readAll()).object() : QJsonObject();
    }
    template <typename Widget> Widget& control(const char* name)
    {
        return *m_preferences.view()->findChild<Widget*>(QString::fromLatin1(name));
    }
    /// Types @p text in place of what @p field holds.
    static void type(QLineEdit* field, const QString& text)
    {
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
    }
    /// Shows the page of that name, as a click on its title does.
    void turnTo(const char* page) { control<QTabWidget>("pages").setCurrentWidget(&control<QWidget>(page)); }
    void pressDone() { control<QPushButton>("doneButton").click(); }
    QString text(const char* name)
    {
        const QVariant text = control<QWidget>(name).property("text");
        EXPECT_TRUE(text.isValid()) << name;
        return text.toString();
    }
    /// Opens the panel on "host" and begins to try a connection.
    void startTest()
    {
        set({ { u"Address"_s, u"host"_s }, { u"FTPFolder"_s, QJsonValue() } });
        m_preferences.view()->close();
        m_preferences.showPanel();
        control<QPushButton>("testButton").click();
    }
    bool alertComes()
    {
        return waitFor([this] { return !m_alerts.isEmpty(); });
    }
    bool alertComesWithin(std::chrono::milliseconds limit)
    {
        return waitFor([this] { return !m_alerts.isEmpty(); }, limit);
    }
    static QString urlChanged(const QString& from, const QString& to)
    {
        return u"The URL changed from\n\n%1\n\nto\n\n%2\n\nBe sure to update the relative URL name of copies of this "
               "app."_s.arg(from, to);
    }

    QTemporaryDir m_folder;
    UserDefaults m_defaults{ m_folder.filePath(u"settings/settings.json"_s) };
    std::shared_ptr<ConnectionTestRecord> m_connectionTest; ///< The latest one.
    QStringList m_trusted; ///< Destinations whose certificate is trusted.
    bool m_canForget = true;
    QStringList m_refreshes; ///< For each refresh the address that was stored then.
    QList<bool> m_wasOpen; ///< For each refresh whether the panel still showed.
    QList<QStringList> m_alerts;
    PreferencesController m_preferences{
        m_defaults,
        m_defaults,
        {
            .server = {
                .destinationFor
                = [](const QString& address,
                     const QString& folder) { return address == u"host"_s ? u"ftp://host/"_s + folder : QString(); },
                .trustsCertificate = [this](const QString& destination) { return m_trusted.contains(destination); },
                .forgetCertificate
                = [this](const QString& destination) { return m_canForget && m_trusted.removeAll(destination) > 0; },
                .startConnectionTest =
                    [this](const FTPConnectionTestRequest& request, FTPConnectionTestHandler handler) {
                        m_connectionTest = std::make_shared<ConnectionTestRecord>();
                        m_connectionTest->request = request;
                        m_connectionTest->handler = std::move(handler);
                        return std::make_unique<RecordedConnectionTest>(m_connectionTest);
                    },
            },
            .updateWindowTitleAndList =
                [this] {
                    m_refreshes.append(m_defaults.string(u"Address"_s));
                    m_wasOpen.append(m_preferences.view()->isVisible());
                },
        }
    };
};

TEST_F(PreferencesControllerTest, WhereThePageScrollsWhatATestAnswersComesIntoSight)
{
    startTest();
    m_preferences.view()->resize(m_preferences.view()->width(), 200);
    QApplication::processEvents();
    const auto& label = control<QLabel>("testResultLabel");
    ASSERT_TRUE(label.visibleRegion().isEmpty());

    m_connectionTest->handler({ .state = FTPConnectionTestState::FolderRefused });

    QApplication::processEvents();
    EXPECT_FALSE(label.visibleRegion().isEmpty());
}

TEST_F(PreferencesControllerTest, ThePreferredSizeIsThatOfTheView)
{
    EXPECT_EQ(m_preferences.preferredContentSize(), m_preferences.view()->size());
    EXPECT_FALSE(m_preferences.preferredContentSize().isEmpty());
    m_preferences.showPanel();
    EXPECT_EQ(m_preferences.view()->size(), m_preferences.preferredContentSize());

    m_preferences.takeView();
    m_preferences.viewDidLoad();
    EXPECT_EQ(m_preferences.preferredContentSize(), QSize(0, 0));
}

TEST_F(PreferencesControllerTest, TheFieldsAreProperties)
{
    QLineEdit field;
    m_preferences.setUsernameTextField(&field);
    m_preferences.setPasswordTextField(&field);
    m_preferences.setAddressTextField(&field);
    m_preferences.setFolderTextField(&field);

    EXPECT_EQ(m_preferences.usernameTextField(), &field);
    EXPECT_EQ(m_preferences.passwordTextField(), &field);
    EXPECT_EQ(m_preferences.addressTextField(), &field);
    EXPECT_EQ(m_preferences.folderTextField(), &field);
}

TEST_F(PreferencesControllerTest, AFieldThatIsPutInAnothersPlaceIsTheOneThatCounts)
{
    m_preferences.showPanel();
    QLineEdit& former = *m_preferences.addressTextField();
    const auto shown = [this] { return control<QLabel>("destinationLabel").text(); };
    QLineEdit field;

    m_preferences.setAddressTextField(&field);
    field.setText(u"host"_s);
    EXPECT_EQ(shown(), u"Files go to ftp://host/"_s);

    control<QLabel>("destinationLabel").clear();
    former.setText(u"former.example"_s);
    EXPECT_EQ(shown(), u""_s);
    m_preferences.setAddressTextField(&former);
}

TEST_F(PreferencesControllerTest, AppearingRemembersTheFolder)
{
    m_preferences.viewDidAppear();
    EXPECT_EQ(m_preferences.savedFTPFolder(), u"/"_s);
    set({ { u"FTPFolder"_s, u""_s } });
    m_preferences.viewDidAppear();
    EXPECT_EQ(m_preferences.savedFTPFolder(), u"/"_s);
    set({ { u"FTPFolder"_s, u"in "_s } });
    m_preferences.viewDidAppear();
    EXPECT_EQ(m_preferences.savedFTPFolder(), u"in "_s);
}

TEST_F(PreferencesControllerTest, ThePanelOpensWithThePresentSettings)
{
    set({ { u"Address"_s, u"host"_s },
          { u"Username"_s, u"anna"_s },
          { u"Password"_s, u"secret"_s },
          { u"FTPFolder"_s, u" in "_s },
          { u"OpenDownloadedFiles"_s, true } });

    m_preferences.showPanel();

    EXPECT_TRUE(m_preferences.view()->isVisible());
    EXPECT_FALSE(m_preferences.view()->isModal());
    EXPECT_EQ(m_preferences.addressTextField()->text(), u"host"_s);
    EXPECT_EQ(m_preferences.usernameTextField()->text(), u"anna"_s);
    EXPECT_EQ(m_preferences.passwordTextField()->text(), u"secret"_s);
    EXPECT_EQ(m_preferences.folderTextField()->text(), u" in "_s);
    EXPECT_TRUE(control<QCheckBox>("openDownloadedFilesCheckBox").isChecked());
    EXPECT_EQ(m_preferences.savedFTPFolder(), u" in "_s);
}

TEST_F(PreferencesControllerTest, AskedForAgainItStaysAsItIs)
{
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"half ty"_s);

    m_preferences.showPanel();

    EXPECT_EQ(m_preferences.addressTextField()->text(), u"half ty"_s);
}

TEST_F(PreferencesControllerTest, AskedForAgainItComesBackFromBeingMinimised)
{
    m_preferences.showPanel();
    m_preferences.view()->showMinimized();

    m_preferences.showPanel();

    EXPECT_FALSE(m_preferences.view()->isMinimized());
}

TEST_F(PreferencesControllerTest, OpenedAgainItShowsWhatIsSetByThen)
{
    m_preferences.showPanel();
    m_preferences.view()->close();
    set({ { u"Address"_s, u"other"_s }, { u"FTPFolder"_s, u"there"_s } });

    m_preferences.showPanel();

    EXPECT_EQ(m_preferences.addressTextField()->text(), u"other"_s);
    EXPECT_EQ(m_preferences.savedFTPFolder(), u"there"_s);
}

TEST_F(PreferencesControllerTest, NothingIsStoredBeforeDoneAndAllIsThenBeforeTheRefresh)
{
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u" host "_s);
    type(m_preferences.usernameTextField(), u" anna "_s);
    type(m_preferences.passwordTextField(), u" se cret "_s);
    type(m_preferences.folderTextField(), u" in "_s);
    control<QCheckBox>("openDownloadedFilesCheckBox").click();
    EXPECT_EQ(stored(), QJsonObject());

    pressDone();

    EXPECT_EQ(stored(),
              (QJsonObject{ { u"Address"_s, u" host "_s },
                            { u"Username"_s, u" anna "_s },
                            { u"Password"_s, u" se cret "_s },
                            { u"FTPFolder"_s, u" in "_s },
                            { u"OpenDownloadedFiles"_s, true } }));
    EXPECT_EQ(m_refreshes, QStringList{ u" host "_s });
    EXPECT_EQ(m_wasOpen, QList<bool>{ false });
    EXPECT_TRUE(alertComes()); // Not in the next test.
}

TEST_F(PreferencesControllerTest, WhatWasAbsentStaysAbsentUnlessItIsEdited)
{
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"host"_s);
    type(m_preferences.folderTextField(), u"in"_s);
    type(m_preferences.folderTextField(), u""_s);

    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Address"_s, u"host"_s } }));
}

TEST_F(PreferencesControllerTest, WhatAScreenReaderEntersIsStored)
{
    m_preferences.showPanel();
    QAccessibleInterface* const field = QAccessible::queryAccessibleInterface(m_preferences.addressTextField());
    ASSERT_NE(field->editableTextInterface(), nullptr);
    field->editableTextInterface()->insertText(0, u"host"_s);

    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Address"_s, u"host"_s } }));
}

TEST_F(PreferencesControllerTest, AnEditedLoginIsStoredWithTheAddressThatThePanelShows)
{
    set({ { u"Address"_s, u"host"_s }, { u"Password"_s, u"old"_s } });
    m_preferences.showPanel();
    type(m_preferences.passwordTextField(), u"new"_s);
    set({ { u"Address"_s, u"other"_s }, { u"Username"_s, u""_s }, { u"FTPFolder"_s, u"of the other"_s } });

    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Address"_s, u"host"_s }, { u"Password"_s, u"new"_s } }));
}

TEST_F(PreferencesControllerTest, TheCheckBoxAloneLeavesTheConnectionAsItIs)
{
    set({ { u"Address"_s, u"host"_s } });
    m_preferences.showPanel();
    control<QCheckBox>("openDownloadedFilesCheckBox").click();
    set({ { u"Address"_s, u"other"_s } });

    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Address"_s, u"other"_s }, { u"OpenDownloadedFiles"_s, true } }));
}

TEST_F(PreferencesControllerTest, SettingsThatAreNotThePanelsStay)
{
    set({ { u"DoNotShowWelcomeWindowAgain"_s, true }, { u"Username"_s, 7 } });
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"host"_s);

    pressDone();

    EXPECT_EQ(stored(),
              (QJsonObject{ { u"Address"_s, u"host"_s },
                            { u"Username"_s, 7 }, // No text, so not what the empty field shows.
                            { u"DoNotShowWelcomeWindowAgain"_s, true } }));
}

TEST_F(PreferencesControllerTest, WithoutAnEditNothingIsStoredAndNobodyIsWarned)
{
    m_preferences.showPanel();

    pressDone();

    EXPECT_FALSE(QFile::exists(m_defaults.filePath()));
    EXPECT_EQ(m_refreshes.size(), 1);
    EXPECT_FALSE(alertComesWithin(2s));
}

TEST_F(PreferencesControllerTest, AClearedFieldIsStoredAsEmpty)
{
    set({ { u"Username"_s, u"anna"_s } });
    m_preferences.showPanel();

    type(m_preferences.usernameTextField(), u""_s);
    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Username"_s, u""_s } }));
}

TEST_F(PreferencesControllerTest, ReturnIsDoneEverywhereButOnCancel)
{
    for (const char* name : { "addressTextField", "usernameTextField", "passwordTextField", "folderTextField",
                              "openDownloadedFilesCheckBox", "showPasswordButton", "noEncryptionButton",
                              "requiredEncryptionButton", "doneButton" }) {
        SCOPED_TRACE(name);
        m_preferences.showPanel();
        const bool isOnMore = control<QWidget>("morePage").isAncestorOf(&control<QWidget>(name));
        turnTo(isOnMore ? "morePage" : "serverPage");
        control<QWidget>(name).setFocus();

        QTest::keyClick(&control<QWidget>(name), Qt::Key_Return);

        EXPECT_FALSE(m_preferences.view()->isVisible());
    }
    EXPECT_EQ(m_refreshes.size(), 9);

    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"host"_s);
    control<QPushButton>("cancelButton").setFocus();
    QTest::keyClick(&control<QPushButton>("cancelButton"), Qt::Key_Return);
    EXPECT_FALSE(m_preferences.view()->isVisible());
    EXPECT_EQ(m_refreshes.size(), 9);
    EXPECT_EQ(stored(), QJsonObject());
}

TEST_F(PreferencesControllerTest, EscapeCancelAndClosingChangeNothing)
{
    const std::vector<std::function<void()>> ways{
        [this] { QTest::keyClick(m_preferences.addressTextField(), Qt::Key_Escape); },
        [this] { control<QPushButton>("cancelButton").click(); },
        [this] { m_preferences.view()->close(); },
    };
    for (const auto& leave : ways) {
        m_preferences.showPanel();
        type(m_preferences.addressTextField(), u"elsewhere"_s);
        type(m_preferences.folderTextField(), u"elsewhere"_s);
        control<QCheckBox>("openDownloadedFilesCheckBox").click();

        leave();

        EXPECT_FALSE(m_preferences.view()->isVisible());
        EXPECT_EQ(stored(), QJsonObject());
        m_preferences.showPanel();
        EXPECT_EQ(m_preferences.addressTextField()->text(), u""_s);
        EXPECT_FALSE(control<QCheckBox>("openDownloadedFilesCheckBox").isChecked());
        m_preferences.view()->close();
    }
    EXPECT_TRUE(m_refreshes.isEmpty());
    EXPECT_FALSE(alertComesWithin(2s));
}

TEST_F(PreferencesControllerTest, AChangedFolderIsWarnedOfASecondLater)
{
    set({ { u"FTPFolder"_s, u"Uploads"_s } });
    m_preferences.showPanel();
    type(m_preferences.folderTextField(), u"Uploads/2024 %1"_s);

    pressDone();

    EXPECT_FALSE(m_preferences.view()->isVisible());
    EXPECT_EQ(m_refreshes.size(), 1);
    EXPECT_TRUE(m_alerts.isEmpty());
    ASSERT_TRUE(alertComes());
    EXPECT_EQ(m_alerts,
              (QList<QStringList>{ { u"Base URL Changed"_s, urlChanged(u"Uploads"_s, u"Uploads/2024 %1"_s) } }));
}

TEST_F(PreferencesControllerTest, ATrailingBlankIsAChange)
{
    set({ { u"FTPFolder"_s, u"in"_s } });
    m_preferences.showPanel();
    type(m_preferences.folderTextField(), u"in "_s);

    pressDone();

    ASSERT_TRUE(alertComes());
    EXPECT_EQ(m_alerts.first().last(), urlChanged(u"in"_s, u"in "_s));
}

TEST_F(PreferencesControllerTest, FromNoFolderToTheRootIsNoChange)
{
    m_preferences.showPanel();
    type(m_preferences.folderTextField(), u"/"_s);

    pressDone();

    EXPECT_FALSE(alertComesWithin(2s));
}

TEST_F(PreferencesControllerTest, FromAFolderToNoneIsAChangeToTheRoot)
{
    set({ { u"FTPFolder"_s, u"in"_s } });
    m_preferences.showPanel();
    type(m_preferences.folderTextField(), u""_s);

    pressDone();

    ASSERT_TRUE(alertComes());
    EXPECT_EQ(m_alerts.first().last(), urlChanged(u"in"_s, u"/"_s));
}

TEST_F(PreferencesControllerTest, WhatCannotBeStoredStaysInThePanel)
{
    QFile obstacle(m_folder.filePath(u"settings"_s)); // A file where the folder has to be.
    ASSERT_TRUE(obstacle.open(QIODevice::WriteOnly));
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"host"_s);

    pressDone();

    EXPECT_TRUE(m_preferences.view()->isVisible());
    EXPECT_EQ(m_preferences.addressTextField()->text(), u"host"_s);
    EXPECT_TRUE(m_refreshes.isEmpty());
    EXPECT_EQ(
        shownSheets(),
        QStringList{ u"Settings Not Saved: The settings could not be written to “%1”."_s.arg(m_defaults.filePath()) });
    answerSheet();
    obstacle.remove();
    pressDone();
    EXPECT_EQ(m_refreshes, QStringList{ u"host"_s });
}

TEST_F(PreferencesControllerTest, EachTimeThePanelOpensTheKeyboardIsInTheAddress)
{
    m_preferences.showPanel();
    EXPECT_EQ(m_preferences.view()->focusWidget(), m_preferences.addressTextField());
    m_preferences.passwordTextField()->setFocus();
    m_preferences.view()->close();

    m_preferences.showPanel();

    EXPECT_EQ(m_preferences.view()->focusWidget(), m_preferences.addressTextField());
}

TEST_F(PreferencesControllerTest, ThePasswordIsHiddenUntilAskedFor)
{
    set({ { u"Password"_s, u"secret"_s } });
    m_preferences.showPanel();
    EXPECT_EQ(m_preferences.passwordTextField()->echoMode(), QLineEdit::Password);

    control<QPushButton>("showPasswordButton").click();
    EXPECT_EQ(m_preferences.passwordTextField()->echoMode(), QLineEdit::Normal);
    m_preferences.view()->close();
    m_preferences.showPanel();
    EXPECT_EQ(m_preferences.passwordTextField()->echoMode(), QLineEdit::Password);
}

TEST_F(PreferencesControllerTest, AShownPasswordIsNothingToLearn)
{
    control<QPushButton>("showPasswordButton").click();

    EXPECT_TRUE(m_preferences.passwordTextField()->inputMethodHints().testFlag(Qt::ImhSensitiveData));
    EXPECT_TRUE(m_preferences.passwordTextField()->inputMethodHints().testFlag(Qt::ImhNoPredictiveText));
}

TEST_F(PreferencesControllerTest, NothingThatThePanelSaysHoldsThePassword)
{
    set({ { u"Address"_s, u"host"_s }, { u"Username"_s, u"anna"_s }, { u"Password"_s, u"s3cret"_s } });
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"ftp://anna:s3cret@host"_s);

    QList<QWidget*> widgets = m_preferences.view()->findChildren<QWidget*>();
    widgets.append(m_preferences.view());
    for (QWidget* widget : widgets) {
        if (widget == m_preferences.addressTextField()) {
            continue; // Typed there by the user.
        }
        const QAccessibleInterface* const accessible = QAccessible::queryAccessibleInterface(widget);
        const QStringList texts{ widget->windowTitle(), widget->toolTip(), accessible->text(QAccessible::Name),
                                 accessible->text(QAccessible::Description), accessible->text(QAccessible::Value) };
        EXPECT_FALSE(texts.join(u'\n').contains(u"s3cret"_s)) << widget->objectName().toStdString();
    }
}

TEST_F(PreferencesControllerTest, EachFieldHasItsLabelAndItsName)
{
    const std::vector<std::tuple<const char*, const char*, QString>> fields{
        { "addressLabel", "addressTextField", u"Server address"_s },
        { "usernameLabel", "usernameTextField", u"User name"_s },
        { "passwordLabel", "passwordTextField", u"Password"_s },
        { "folderLabel", "folderTextField", u"Folder"_s },
        { "webAddressLabel", "webAddressTextField", u"Web address of this folder"_s },
    };
    for (const auto& [labelName, fieldName, name] : fields) {
        const auto& label = control<QLabel>(labelName);
        EXPECT_EQ(label.text().remove(u'&'), name + u':');
        EXPECT_EQ(label.buddy(), &control<QLineEdit>(fieldName));
        EXPECT_EQ(control<QLineEdit>(fieldName).accessibleName(), name);
    }
    EXPECT_EQ(control<QPushButton>("doneButton").text(), u"Done"_s);
    EXPECT_EQ(control<QPushButton>("showPasswordButton").accessibleName(), u"Show password"_s);
    EXPECT_EQ(control<QPushButton>("showPasswordButton").toolTip(), u"Show password"_s);
}

TEST_F(PreferencesControllerTest, ANoteIsReadWithItsControl)
{
    const QWidget* const view = m_preferences.view();
    for (const auto& [control, note] : { std::pair{ "openDownloadedFilesCheckBox", "openDownloadedFilesNote" },
                                         { "keepHistoryCheckBox", "keepHistoryNote" },
                                         { "retryFailedFilesCheckBox", "retryFailedFilesNote" },
                                         { "askBeforeReplacingCheckBox", "askBeforeReplacingNote" },
                                         { "webAddressTextField", "webAddressNote" },
                                         { "forgetCertificateButton", "forgetCertificateNote" } }) {
        const QString text = view->findChild<QLabel*>(QString::fromLatin1(note))->text();
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(view->findChild<QWidget*>(QString::fromLatin1(control))->accessibleDescription(), text);
    }
}

TEST_F(PreferencesControllerTest, ThePanelSaysWhereFilesGoAndOtherwiseWhyNowhere)
{
    m_preferences.showPanel();
    const auto& destination = control<QLabel>("destinationLabel");
    const auto& advice = control<QLabel>("adviceLabel");
    EXPECT_EQ(destination.text(), u"No destination"_s);
    EXPECT_EQ(advice.text(), u"Enter the address of the server."_s);

    type(m_preferences.addressTextField(), u"host"_s);
    type(m_preferences.folderTextField(), u"<b>"_s);
    EXPECT_EQ(destination.text(), u"Files go to ftp://host/<b>"_s);
    type(m_preferences.folderTextField(), u"in%20box"_s); // As escaped as the location of “in box” is.
    EXPECT_EQ(destination.text(), u"Files go to ftp://host/in box"_s);
    EXPECT_EQ(advice.text(), u"Its name or IP address, and “:” with a port other than 21."_s);
    EXPECT_EQ(destination.textFormat(), Qt::PlainText);
    EXPECT_EQ(advice.textFormat(), Qt::PlainText);

    QTest::keyClicks(m_preferences.addressTextField(), u"/"_s);
    EXPECT_EQ(destination.text(), u"No destination"_s);
    EXPECT_EQ(advice.text(), u"The folder has a field of its own."_s);
}

/// The style of a desktop that orders the buttons of dialogs so.
class ButtonOrder final : public QProxyStyle {
public:
    explicit ButtonOrder(QDialogButtonBox::ButtonLayout order)
        : m_order(order)
    {
    }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override
    {
        return hint == SH_DialogButtonLayout ? m_order : QProxyStyle::styleHint(hint, option, widget, data);
    }

private:
    QDialogButtonBox::ButtonLayout m_order;
};

TEST_F(PreferencesControllerTest, DoneAndCancelStandInTheDesktopsOrderAndTabFollowsIt)
{
    const QWidget& done = control<QWidget>("doneButton");
    const QWidget& cancel = control<QWidget>("cancelButton");
    for (const auto order : { QDialogButtonBox::WinLayout, QDialogButtonBox::GnomeLayout }) {
        ButtonOrder style(order);
        control<QWidget>("preferencesButtons").setStyle(&style);
        m_preferences.showPanel();

        EXPECT_EQ(done.x() < cancel.x(), order == QDialogButtonBox::WinLayout);
        EXPECT_EQ((done.x() < cancel.x() ? done : cancel).nextInFocusChain(), done.x() < cancel.x() ? &cancel : &done);
        m_preferences.view()->close();
        control<QWidget>("preferencesButtons").setStyle(nullptr);
    }
}

TEST_F(PreferencesControllerTest, AdviceStandsAtTheFieldThatItIsAbout)
{
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"ftps://host"_s);
    drainEventLoop();
    const auto placeOf
        = [this](const QWidget& widget) { return QRect(widget.mapTo(m_preferences.view(), QPoint()), widget.size()); };
    const QRect address = placeOf(*m_preferences.addressTextField());

    const QRect advice = placeOf(control<QWidget>("adviceLabel"));
    EXPECT_EQ(advice.left(), address.left());
    EXPECT_GT(advice.top(), address.bottom());
    EXPECT_LT(advice.bottom(), placeOf(*m_preferences.usernameTextField()).top());
    EXPECT_EQ(placeOf(control<QWidget>("useEncryptionButton")).center().y(), address.center().y());
}

TEST_F(PreferencesControllerTest, FieldsShowHowTheirTextsBegin)
{
    set({ { u"Address"_s, u"host"_s }, { u"Password"_s, QString(200, u'w') } });

    m_preferences.showPanel();

    EXPECT_EQ(m_preferences.passwordTextField()->cursorPosition(), 0);
}

TEST_F(PreferencesControllerTest, EachSettingOfTheSecondPageHasANoteOfOneLineAtIt)
{
    m_preferences.showPanel();
    turnTo("morePage");
    drainEventLoop();
    for (const auto& [setting, note] : { std::pair{ "openDownloadedFilesCheckBox", "openDownloadedFilesNote" },
                                         { "keepHistoryCheckBox", "keepHistoryNote" },
                                         { "retryFailedFilesCheckBox", "retryFailedFilesNote" },
                                         { "askBeforeReplacingCheckBox", "askBeforeReplacingNote" },
                                         { "webAddressTextField", "webAddressNote" },
                                         { "forgetCertificateButton", "forgetCertificateNote" } }) {
        SCOPED_TRACE(note);
        const auto& label = control<QLabel>(note);
        EXPECT_LT(label.height(), 2 * label.fontMetrics().lineSpacing());
        EXPECT_LE(label.y() - control<QWidget>(setting).geometry().bottom(), 4);
    }
}

TEST_F(PreferencesControllerTest, NoTextMovesTheButtons)
{
    m_preferences.showPanel();
    const QSize size = m_preferences.view()->size();
    const QPoint place = control<QWidget>("testButton").pos();

    for (const QString& address : { u"host"_s, u"ftp://host"_s, u"a b"_s, u"ftps://host"_s }) {
        for (const QString& folder : { u""_s, QString(3000, u'w') }) {
            m_preferences.addressTextField()->setText(address);
            m_preferences.folderTextField()->setText(folder);
            control<QRadioButton>("requiredEncryptionButton").setChecked(folder.isEmpty());
            drainEventLoop();

            EXPECT_EQ(m_preferences.view()->size(), size);
            EXPECT_EQ(control<QWidget>("testButton").pos(), place);
        }
    }
}

TEST_F(PreferencesControllerTest, ThePanelSaysWhatEncryptionMeans)
{
    const auto note = [this] { return control<QLabel>("encryptionNoteLabel").text(); };
    m_preferences.showPanel();
    EXPECT_TRUE(control<QRadioButton>("noEncryptionButton").isChecked());
    EXPECT_TRUE(note().startsWith(u"The password and the files travel in clear"_s));

    control<QRadioButton>("requiredEncryptionButton").click();

    EXPECT_TRUE(note().startsWith(u"The password and the files travel encrypted"_s));
}

TEST_F(PreferencesControllerTest, EncryptionIsStoredWhenItIsDoneAndOnlyWhenItWasChanged)
{
    m_preferences.showPanel();
    control<QRadioButton>("requiredEncryptionButton").click();
    control<QRadioButton>("noEncryptionButton").click();
    pressDone();
    EXPECT_EQ(stored(), QJsonObject());

    m_preferences.showPanel();
    control<QRadioButton>("requiredEncryptionButton").click();
    EXPECT_EQ(stored(), QJsonObject());
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"Encryption"_s, u"required"_s } }));

    m_preferences.showPanel();
    EXPECT_TRUE(control<QRadioButton>("requiredEncryptionButton").isChecked());
    control<QRadioButton>("noEncryptionButton").click();
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"Encryption"_s, u"none"_s } }));
}

TEST_F(PreferencesControllerTest, AnUnknownEncryptionShowsAsRequiredAndStaysUntilItIsChanged)
{
    for (const QJsonValue& value : { QJsonValue(u"requierd"_s), QJsonValue(true), QJsonValue(u""_s) }) {
        set({ { u"Encryption"_s, value } });
        m_preferences.showPanel();
        EXPECT_TRUE(control<QRadioButton>("requiredEncryptionButton").isChecked());
        type(m_preferences.usernameTextField(), value.toVariant().toString() + u"anna"_s);

        pressDone();

        EXPECT_EQ(stored().value(u"Encryption"_s), value);
    }
    m_preferences.showPanel();
    control<QRadioButton>("noEncryptionButton").click();
    pressDone();
    EXPECT_EQ(stored().value(u"Encryption"_s), QJsonValue(u"none"_s));
}

TEST_F(PreferencesControllerTest, APasswordIsStoredWithTheEncryptionThatThePanelShows)
{
    set({ { u"Encryption"_s, u"required"_s } });
    m_preferences.showPanel();
    type(m_preferences.passwordTextField(), u"secret"_s);
    set({ { u"Encryption"_s, u"none"_s } });

    pressDone();

    EXPECT_EQ(stored(), (QJsonObject{ { u"Encryption"_s, u"required"_s }, { u"Password"_s, u"secret"_s } }));
}

TEST_F(PreferencesControllerTest, TheHistoryIsKeptUnlessSomebodySaysOtherwise)
{
    m_preferences.showPanel();
    EXPECT_TRUE(control<QCheckBox>("keepHistoryCheckBox").isChecked());
    control<QCheckBox>("keepHistoryCheckBox").click();
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"KeepHistory"_s, false } }));

    m_preferences.showPanel();
    EXPECT_FALSE(control<QCheckBox>("keepHistoryCheckBox").isChecked());
}

TEST_F(PreferencesControllerTest, FailedFilesAreTriedAgainOnlyWhenSomebodyWantsIt)
{
    m_preferences.showPanel();
    EXPECT_FALSE(control<QCheckBox>("retryFailedFilesCheckBox").isChecked());
    control<QCheckBox>("retryFailedFilesCheckBox").click();
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"RetryFailedFiles"_s, true } }));

    m_preferences.showPanel();
    EXPECT_TRUE(control<QCheckBox>("retryFailedFilesCheckBox").isChecked());
}

TEST_F(PreferencesControllerTest, FilesAreReplacedUnaskedUnlessSomebodyWantsToBeAsked)
{
    m_preferences.showPanel();
    EXPECT_FALSE(control<QCheckBox>("askBeforeReplacingCheckBox").isChecked());
    control<QCheckBox>("askBeforeReplacingCheckBox").click();
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"AskBeforeReplacing"_s, true } }));

    m_preferences.showPanel();
    EXPECT_TRUE(control<QCheckBox>("askBeforeReplacingCheckBox").isChecked());
}

TEST_F(PreferencesControllerTest, DroppedFoldersAreLeftOutUnlessSomebodyWantsThemUploaded)
{
    m_preferences.showPanel();
    auto& box = control<QComboBox>("droppedFoldersBox");
    EXPECT_EQ(box.currentText(), u"left out"_s);
    box.setCurrentText(u"uploaded with what is in them"_s);
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"DroppedFolders"_s, u"uploaded"_s } }));

    m_preferences.showPanel();
    EXPECT_EQ(box.currentText(), u"uploaded with what is in them"_s);
    box.setCurrentText(u"left out"_s);
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"DroppedFolders"_s, u"left out"_s } }));

    set({ { u"DroppedFolders"_s, true } });
    m_preferences.showPanel();
    EXPECT_EQ(box.currentText(), u"left out"_s);
}

TEST_F(PreferencesControllerTest, TheWebAddressIsStoredByItselfAndAbsentWhenItIsEmpty)
{
    set({ { u"Address"_s, u"host"_s } });
    m_preferences.showPanel();
    turnTo("morePage");
    type(&control<QLineEdit>("webAddressTextField"), u"https://www.example.com/"_s);
    set({ { u"Address"_s, u"other"_s } });
    pressDone();
    EXPECT_EQ(stored(),
              (QJsonObject{ { u"Address"_s, u"other"_s }, { u"WebAddress"_s, u"https://www.example.com/"_s } }));

    m_preferences.showPanel();
    turnTo("morePage");
    EXPECT_EQ(control<QLineEdit>("webAddressTextField").text(), u"https://www.example.com/"_s);
    type(&control<QLineEdit>("webAddressTextField"), u""_s);
    pressDone();
    EXPECT_EQ(stored(), (QJsonObject{ { u"Address"_s, u"other"_s } }));
}

TEST_F(PreferencesControllerTest, ACancelledChoiceOfEncryptionIsForgotten)
{
    m_preferences.showPanel();
    control<QRadioButton>("requiredEncryptionButton").click();
    control<QPushButton>("cancelButton").click();

    m_preferences.showPanel();

    EXPECT_TRUE(control<QRadioButton>("noEncryptionButton").isChecked());
    EXPECT_EQ(stored(), QJsonObject());
}

TEST_F(PreferencesControllerTest, ACertificateIsForgottenAtOnceAndOnlyWhereOneIsTrusted)
{
    const auto& forget = control<QPushButton>("forgetCertificateButton");
    m_trusted = { u"ftp://host/in"_s };
    m_preferences.showPanel();
    EXPECT_FALSE(forget.isEnabled()); // No address.

    type(m_preferences.addressTextField(), u"host"_s);
    type(m_preferences.folderTextField(), u"in"_s);
    ASSERT_TRUE(forget.isEnabled());
    control<QPushButton>("forgetCertificateButton").setFocus();
    control<QPushButton>("forgetCertificateButton").click();

    EXPECT_TRUE(m_trusted.isEmpty());
    EXPECT_FALSE(forget.isEnabled());
    EXPECT_EQ(stored(), QJsonObject());
}

TEST_F(PreferencesControllerTest, ACertificateThatCannotBeForgottenIsToldOf)
{
    m_trusted = { u"ftp://host/"_s };
    m_canForget = false;
    m_preferences.showPanel();
    type(m_preferences.addressTextField(), u"host"_s);

    control<QPushButton>("forgetCertificateButton").click();

    ASSERT_EQ(shownSheets().size(), 1);
    EXPECT_TRUE(shownSheets().first().startsWith(u"Certificate Not Forgotten: "_s));
    EXPECT_TRUE(control<QPushButton>("forgetCertificateButton").isEnabled());
    answerSheet();
}

TEST_F(PreferencesControllerTest, AConnectionIsTriedWithWhatIsTypedAndNothingIsStored)
{
    set({ { u"Address"_s, u"host"_s }, { u"Password"_s, u"stored"_s } });
    const QJsonObject before = stored();
    m_preferences.showPanel();
    type(m_preferences.usernameTextField(), u"anna"_s);
    type(m_preferences.passwordTextField(), u"typed"_s);
    type(m_preferences.folderTextField(), u"in"_s);
    control<QRadioButton>("requiredEncryptionButton").click();

    control<QPushButton>("testButton").click();

    ASSERT_TRUE(m_connectionTest);
    EXPECT_EQ(m_connectionTest->request.location, u"ftp://host/in"_s);
    EXPECT_EQ(m_connectionTest->request.userName, u"anna"_s);
    EXPECT_EQ(m_connectionTest->request.password, u"typed"_s);
    EXPECT_EQ(m_connectionTest->request.encryption, FTPEncryption::Required);
    EXPECT_EQ(text("testButton"), u"Stop &Test"_s);
    EXPECT_EQ(text("testResultLabel"), u"Connecting…"_s);
    EXPECT_EQ(stored(), before);
}

TEST_F(PreferencesControllerTest, WhatHasComeOfATestIsShownWithTheServersWords)
{
    startTest();
    m_connectionTest->handler({ .state = FTPConnectionTestState::OpeningFolder, .reply = u"230 In"_s });
    EXPECT_EQ(text("testResultLabel"), u"Logged in. Opening the folder…"_s);
    EXPECT_EQ(text("testReplyLabel"), QString());
    EXPECT_TRUE(m_connectionTest->isRunning);

    m_connectionTest->handler({ .state = FTPConnectionTestState::FolderRefused, .reply = u"550 <b>No\u202e</b>"_s });

    EXPECT_EQ(text("testResultLabel"), u"The login is accepted, but the folder is refused."_s);
    EXPECT_EQ(text("testReplyLabel"), u"The server said: 550 <b>No⟨U+202E⟩</b>"_s);
    EXPECT_EQ(control<QLabel>("testReplyLabel").textFormat(), Qt::PlainText);
    EXPECT_FALSE(m_connectionTest->isRunning);
    EXPECT_EQ(text("testButton"), u"&Test Connection"_s);
}

TEST_F(PreferencesControllerTest, OnlyARefusalOfTheServersIsTakenForAReason)
{
    const auto reason = [](FTPConnectionTestState state, const QString& reply) {
        return connectionTestReason({ .state = state, .reply = reply });
    };
    EXPECT_EQ(reason(FTPConnectionTestState::FolderRefused, u"550 No"_s), u"550 No"_s);
    EXPECT_EQ(reason(FTPConnectionTestState::Lost, u"421 Bye"_s), u"421 Bye"_s);
    EXPECT_EQ(reason(FTPConnectionTestState::Lost, u"200 Type set to: Binary."_s), QString());
    EXPECT_EQ(reason(FTPConnectionTestState::NotTrusted, u"234 Proceed"_s), QString());
    EXPECT_EQ(reason(FTPConnectionTestState::NoAnswer, QString()), QString());
    EXPECT_EQ(reason(FTPConnectionTestState::Works, u"502 No such command"_s), QString());
    EXPECT_EQ(reason(FTPConnectionTestState::LoggingIn, u"502 No such command"_s), QString());
}

TEST_F(PreferencesControllerTest, EveryEndOfATestHasOneSentenceOfItsOwn)
{
    static const QRegularExpression sentence(u"^[^.]+\\.$"_s);
    QStringList seen;
    for (const FTPConnectionTestState state :
         { FTPConnectionTestState::Works, FTPConnectionTestState::NoSuchHost, FTPConnectionTestState::Unreachable,
           FTPConnectionTestState::NoAnswer, FTPConnectionTestState::Lost, FTPConnectionTestState::NotEncrypted,
           FTPConnectionTestState::NotTrusted, FTPConnectionTestState::LoginRefused,
           FTPConnectionTestState::FolderRefused, FTPConnectionTestState::FolderNotCreated,
           FTPConnectionTestState::NotSendable }) {
        EXPECT_TRUE(isEnd(state));
        const QString words = connectionTestText({ .state = state });
        EXPECT_TRUE(sentence.match(words).hasMatch()) << words.toStdString();
        EXPECT_FALSE(seen.contains(words));
        seen.append(words);
    }
    EXPECT_TRUE(seen.first().endsWith(u", and nothing was encrypted."_s));
    EXPECT_TRUE(connectionTestText(
                    { .state = FTPConnectionTestState::Works, .security = FTPSecurity{ u"TLSv1.3"_s, true, {} } })
                    .endsWith(u", and all was encrypted with TLSv1.3."_s));
    EXPECT_TRUE(connectionTestText(
                    { .state = FTPConnectionTestState::Works, .security = FTPSecurity{ u"TLSv1.3"_s, false, {} } })
                    .endsWith(u"encrypted with TLSv1.3, with a certificate that you trust."_s));
}

TEST_F(PreferencesControllerTest, ATickOrACrossStandsBesideTheAnswerAndNothingWhileItIsAwaited)
{
    const auto icon = [this]() -> IconLabel& { return control<IconLabel>("testOutcomeIcon"); };
    startTest();
    EXPECT_TRUE(icon().icon().isNull());

    m_connectionTest->handler({ .state = FTPConnectionTestState::Works });
    EXPECT_FALSE(icon().icon().isNull());
    EXPECT_EQ(icon().accessibleName(), u"It works"_s);

    startTest();
    EXPECT_TRUE(icon().icon().isNull());
    m_connectionTest->handler({ .state = FTPConnectionTestState::NoAnswer });
    EXPECT_FALSE(icon().icon().isNull());
    EXPECT_EQ(icon().accessibleName(), u"It does not work"_s);
}

TEST_F(PreferencesControllerTest, AFolderIsOfferedToBeCreatedExactlyWhereNothingElseIsMissing)
{
    for (int state = 0; state <= static_cast<int>(FTPConnectionTestState::NotSendable); ++state) {
        startTest();
        m_connectionTest->handler({ .state = static_cast<FTPConnectionTestState>(state) });

        EXPECT_EQ(control<QPushButton>("createFolderButton").isVisible(),
                  state == static_cast<int>(FTPConnectionTestState::FolderRefused))
            << state;
    }
}

TEST_F(PreferencesControllerTest, AFolderIsCreatedByATestThatMakesItAndCanBeStopped)
{
    startTest();
    EXPECT_FALSE(m_connectionTest->request.createsFolder);
    m_connectionTest->handler({ .state = FTPConnectionTestState::FolderRefused });
    control<QPushButton>("createFolderButton").setFocus();

    control<QPushButton>("createFolderButton").click();

    EXPECT_TRUE(m_connectionTest->request.createsFolder);
    EXPECT_EQ(m_connectionTest->request.location, u"ftp://host/"_s);
    EXPECT_TRUE(m_connectionTest->isRunning);
    EXPECT_FALSE(control<QPushButton>("createFolderButton").isVisible());
    EXPECT_EQ(m_preferences.view()->focusWidget(), &control<QPushButton>("testButton"));
    m_connectionTest->handler({ .state = FTPConnectionTestState::CreatingFolder });
    EXPECT_EQ(text("testResultLabel"), u"Logged in. Creating the folder…"_s);
    control<QPushButton>("testButton").click();
    EXPECT_FALSE(m_connectionTest->isRunning);
    EXPECT_EQ(text("testResultLabel"), u"The test was stopped."_s);
}

TEST_F(PreferencesControllerTest, AnOfferToCreateAFolderGoesWithAnEdit)
{
    startTest();
    m_connectionTest->handler({ .state = FTPConnectionTestState::FolderRefused });

    type(m_preferences.folderTextField(), u"other"_s);

    EXPECT_FALSE(control<QPushButton>("createFolderButton").isVisible());
}

TEST_F(PreferencesControllerTest, EncryptionInTheAddressIsTakenOverByAPressAndNotBefore)
{
    m_preferences.showPanel();
    const auto& button = control<QPushButton>("useEncryptionButton");
    type(m_preferences.addressTextField(), u"ftp://host"_s);
    EXPECT_FALSE(button.isVisible());

    type(m_preferences.addressTextField(), u"ftps://host"_s);
    ASSERT_TRUE(button.isVisible());
    EXPECT_EQ(control<QLabel>("adviceLabel").text(), u"Encryption is set below, without ftps://"_s);
    EXPECT_EQ(m_preferences.addressTextField()->text(), u"ftps://host"_s);
    EXPECT_TRUE(control<QRadioButton>("noEncryptionButton").isChecked());
    control<QPushButton>("useEncryptionButton").setFocus();
    control<QPushButton>("useEncryptionButton").click();

    EXPECT_EQ(m_preferences.addressTextField()->text(), u"host"_s);
    EXPECT_TRUE(control<QRadioButton>("requiredEncryptionButton").isChecked());
    EXPECT_FALSE(button.isVisible());
    EXPECT_EQ(m_preferences.view()->focusWidget(), m_preferences.addressTextField());
    EXPECT_EQ(stored(), QJsonObject());
}

TEST_F(PreferencesControllerTest, EachTimeThePanelOpensTheServerIsInFront)
{
    m_preferences.showPanel();
    turnTo("morePage");
    EXPECT_TRUE(control<QWidget>("openDownloadedFilesCheckBox").isVisible());
    EXPECT_FALSE(control<QWidget>("addressTextField").isVisible());
    m_preferences.view()->close();

    m_preferences.showPanel();

    EXPECT_TRUE(control<QWidget>("addressTextField").isVisible());
}

TEST_F(PreferencesControllerTest, ASecondPressStopsATest)
{
    startTest();

    control<QPushButton>("testButton").click();

    EXPECT_FALSE(m_connectionTest->isRunning);
    EXPECT_EQ(text("testResultLabel"), u"The test was stopped."_s);
    EXPECT_EQ(text("testButton"), u"&Test Connection"_s);
    control<QPushButton>("testButton").click();
    EXPECT_TRUE(m_connectionTest->isRunning);
}

TEST_F(PreferencesControllerTest, AnEditAndTheEndOfThePanelStopATestAndForgetItsResult)
{
    const std::vector<std::function<void()>> ways{
        [this] { type(m_preferences.addressTextField(), u"host"_s); },
        [this] { type(m_preferences.usernameTextField(), u"bert"_s); },
        [this] { type(m_preferences.passwordTextField(), u"other"_s); },
        [this] { type(m_preferences.folderTextField(), u"there"_s); },
        [this] { control<QRadioButton>("requiredEncryptionButton").toggle(); },
        [this] { control<QPushButton>("cancelButton").click(); },
        [this] { m_preferences.view()->close(); },
        [this] { pressDone(); },
    };
    for (const auto& act : ways) {
        startTest();
        ASSERT_TRUE(m_connectionTest->isRunning);

        act();

        EXPECT_FALSE(m_connectionTest->isRunning);
        EXPECT_EQ(text("testResultLabel"), QString());
        EXPECT_EQ(text("testReplyLabel"), QString());
        EXPECT_EQ(text("testButton"), u"&Test Connection"_s);
    }
    alertComesWithin(2s); // Not in the next test.
}

TEST_F(PreferencesControllerTest, WithoutADestinationThereIsNothingToTry)
{
    m_preferences.showPanel();
    EXPECT_FALSE(control<QPushButton>("testButton").isEnabled());

    type(m_preferences.addressTextField(), u"host"_s);
    EXPECT_TRUE(control<QPushButton>("testButton").isEnabled());
}

TEST_F(PreferencesControllerTest, ATrustedCertificateCanBeForgottenAsSoonAsATestHasAsked)
{
    startTest();
    EXPECT_FALSE(control<QPushButton>("forgetCertificateButton").isEnabled());
    m_trusted = { u"ftp://host/"_s };

    m_connectionTest->handler({ .state = FTPConnectionTestState::Works, .reply = u"200 Fine"_s });

    EXPECT_TRUE(control<QPushButton>("forgetCertificateButton").isEnabled());
}

TEST_F(PreferencesControllerTest, NoResultMovesTheButtons)
{
    startTest();
    const QSize size = m_preferences.view()->size();
    const QPoint place = control<QWidget>("preferencesButtons").pos();
    for (int state = 0; state <= static_cast<int>(FTPConnectionTestState::NotSendable); ++state) {
        startTest();
        m_connectionTest->handler(
            { .state = static_cast<FTPConnectionTestState>(state), .reply = QString(3000, u'w') });
        drainEventLoop();

        EXPECT_EQ(m_preferences.view()->size(), size);
        EXPECT_EQ(control<QWidget>("preferencesButtons").pos(), place);
    }
}

TEST_F(PreferencesControllerTest, EachIdentifierIsNewAndHasThirtySixCharacters)
{
    static const QRegularExpression form(u"^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$"_s);

    EXPECT_TRUE(form.match(m_preferences.UUIDString()).hasMatch());
    EXPECT_NE(m_preferences.UUIDString(), m_preferences.UUIDString());
}

TEST_F(PreferencesControllerTest, TheAnswerOfATestHasRoomForThreeLinesAndTheServersWords)
{
    m_preferences.showPanel();
    auto& result = control<QLabel>("testResultLabel");

    result.setText(u"It works: the login is accepted, the folder is there, and all was encrypted with TLSv1.3, with a "
                   "certificate that you trust."_s);
    control<QLabel>("testReplyLabel").setText(u"The server said: 550 No such folder."_s);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_GE(result.height(), result.heightForWidth(result.width()));
}

TEST_F(PreferencesControllerTest, OnASmallScreenThePagesScrollAndTheButtonsStay)
{
    QWidget& panel = *m_preferences.view();
    m_preferences.showPanel();
    const QWidget& contents = control<QWidget>("serverContents");
    EXPECT_EQ(contents.visibleRegion().boundingRect(), contents.rect());

    panel.resize(panel.width(), 300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

    EXPECT_EQ(panel.height(), 300);
    EXPECT_TRUE(panel.rect().contains(control<QWidget>("preferencesButtons").geometry()));
    EXPECT_LT(contents.visibleRegion().boundingRect().height(), contents.height());
}

} // namespace
