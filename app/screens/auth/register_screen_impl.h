#pragma once

// The state and the parts of the registration screen, shared by its drawing
// (register_screen.cpp) and its actions (register_actions.cpp).

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <optional>
#include <vector>

#include "screens/auth/register_screen.h"

class ChoiceChip;
class CountryPhoneField;
class QAbstractButton;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;
class ResendCountdown;
class TipLabel;
namespace kit {
class BusyButton;
class Label;
class SubmitGroup;
}  // namespace kit

namespace register_parts {
class TypeCard;
class StepIndicator;

// Latin digits of a typed number (Arabic-Indic and Persian digits count too).
QString digitsOf(const QString& text);
}  // namespace register_parts

struct RegisterScreen::Impl {
    RegisterScreen* q;

    // State.
    QString chosenKind;
    bool kindChosen = false;
    QString accountKind = QStringLiteral("store");
    int step = 0;
    QString storeType = QStringLiteral("retail");
    QString phoneNational;
    QString phoneDial = QStringLiteral("+963");
    bool addressEditor = false;
    QString heardFrom;
    bool terms = false;
    QString channel = QStringLiteral("whatsapp");
    bool codeSent = false;
    bool waFailed = false;
    QString phoneToken;
    QString emailToken;
    QString emailTokenFor;  // the trimmed address the e-mail token was earned for
    ResendCountdown* countdown = nullptr;
    bool legalLinkHit = false;

    // One action at a time: sending or checking a code, and creating the account. While one
    // runs, every control that could start another or change what it sends is locked.
    kit::SubmitGroup* actions = nullptr;

    // Widgets.
    QWidget* chooser = nullptr;
    QWidget* form = nullptr;
    std::vector<register_parts::TypeCard*> kindCards;
    register_parts::StepIndicator* indicator = nullptr;
    QWidget* ownerStep = nullptr;
    QWidget* storeStep = nullptr;
    QLineEdit* ownerName = nullptr;
    QLabel* ownerNameError = nullptr;
    QLineEdit* email = nullptr;
    QLabel* emailError = nullptr;
    CountryPhoneField* phone = nullptr;
    QLineEdit* password = nullptr;
    QLabel* passwordError = nullptr;
    kit::BusyButton* nextButton = nullptr;
    QLabel* waHint = nullptr;
    QWidget* otpBox = nullptr;
    QWidget* otpRoom = nullptr;  // room under the step for the scroll to lift the code box above a snack
    kit::Label* otpMessage = nullptr;
    QLineEdit* code = nullptr;
    kit::BusyButton* verifyButton = nullptr;
    QPushButton* resendButton = nullptr;
    QPushButton* editButton = nullptr;
    QPushButton* byEmailButton = nullptr;
    QLabel* kindIcon = nullptr;
    kit::Label* kindLine = nullptr;
    QPushButton* changeKind = nullptr;
    TipLabel* storeNameLabel = nullptr;
    QWidget* storeNameLabelHolder = nullptr;
    QLineEdit* storeName = nullptr;
    QLabel* storeNameError = nullptr;
    QWidget* linkSummary = nullptr;
    kit::Label* linkSummaryText = nullptr;
    QPushButton* chooseAddress = nullptr;
    QWidget* addressBox = nullptr;
    QWidget* addressLabelHolder = nullptr;
    QLineEdit* address = nullptr;
    QLabel* addressError = nullptr;
    QLabel* addressPreview = nullptr;
    QWidget* storeTypeBox = nullptr;
    std::vector<register_parts::TypeCard*> typeCards;
    std::vector<ChoiceChip*> chips;
    QLineEdit* heardNote = nullptr;
    QCheckBox* termsBox = nullptr;
    QLabel* termsText = nullptr;
    QPushButton* backButton = nullptr;
    kit::BusyButton* submitButton = nullptr;
    std::vector<QPushButton*> loginLinks;

    bool isPos() const { return accountKind == QStringLiteral("pos"); }
    bool verified() const { return !phoneToken.isEmpty() || !emailToken.isEmpty(); }
    // The hint of the note field of the chosen source; none: that source has no note.
    std::optional<QString> heardNoteHint() const;
    QString fullPhone() const {
        QString digits = register_parts::digitsOf(phoneNational);
        if (digits.isEmpty()) return {};
        if (digits.startsWith(QLatin1Char('0'))) digits.remove(0, 1);
        return phoneDial + digits;
    }

    // Drawing (register_screen.cpp): the chooser, the two steps in their sections.
    void build();
    QWidget* buildChooser();
    QWidget* buildOwnerStep();
    void addOwnerFields(QVBoxLayout* col);
    QWidget* buildCodeBox();
    void wireOwnerStep();
    QWidget* buildStoreStep();
    QWidget* buildKindSummary();
    void addStoreNameAndAddress(QVBoxLayout* col);
    QWidget* buildAddressEditor();
    QWidget* buildStoreTypes();
    void addHeardFrom(QVBoxLayout* col);
    void addTermsAndButtons(QVBoxLayout* col);
    void wireStoreStep();
    void refresh();
    void refreshOwnerStep(bool busy);
    void refreshStoreStep();
    void refreshStoreLabels(bool pos);
    void revealCodeBox();
    void pickKind(const QString& kind);
    void onPhoneReported();
    void onEmailEdited();
    bool validateOwner();
    bool validateStore();
    void closeScreen();

    // Actions (register_actions.cpp).
    static QCoro::Task<> goNext(QPointer<RegisterScreen> self);
    static QCoro::Task<> sendCode(QPointer<RegisterScreen> self, QString channel, QPointer<QAbstractButton> button);
    static QCoro::Task<> checkCode(QPointer<RegisterScreen> self);
    static QCoro::Task<> submit(QPointer<RegisterScreen> self);
    static QCoro::Task<> openLegal(QPointer<RegisterScreen> self, QString path);
};
