#pragma once

// The Filter pane: the keyword, muted-user, highlighted-user and client filters
// of one chosen account with the days each has left; keywords and clients are
// added here for a chosen time, all four are removed here; and the switch that
// hides advertisements. Reloads when the chosen account's filters change.

#include "NotificationCenter.h"
#include "PMPreferencePane.h"

#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class PliroAccount;
class PliroStatusFilter;
class QCheckBox;
class QComboBox;
class QDialog;
class QFrame;
class QLineEdit;
class QObject;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolButton;

class PMFiltersPreferencesController : public PMPreferencePane,
                                       public std::enable_shared_from_this<PMFiltersPreferencesController> {
public:
    static std::shared_ptr<PMFiltersPreferencesController> create();
    PMFiltersPreferencesController();
    ~PMFiltersPreferencesController() override;

    // PMPreferencePane
    QString identifier() const override { return QStringLiteral("FiltersPreferences"); }
    QIcon toolbarItemImage() const override;
    QString toolbarItemLabel() const override;
    QWidget *view() override { return view_.get(); }
    void viewWillAppear() override;

    std::shared_ptr<PliroAccount> selectedAccount() const { return selectedAccount_; }

    // Actions.
    void chooseAccount();
    // The sender's "identifier" property picks the sheet or the table; others do nothing.
    void addFilterButtonPressed(QObject *sender);
    void removeFilterButtonPressed(QObject *sender);
    void addHelpButtonPressed();
    void confirmAddingKeywordFilter();
    void cancelAddingKeywordFilter();
    void confirmAddingSourceFilter();
    void cancelAddingSourceFilter();
    void filterPromotionButtonPressed();
    void controlTextDidChange();

    // Seconds for a duration pop-up item: 0, one, seven or thirty days; 0 for any other.
    static double filterDurationForPopupItemIndex(int index);
    // A cell's text by column identifier ("keyword", "expire"; others empty) at
    // `now` (seconds since the reference date).
    static QString textForColumn(const PliroStatusFilter &filter, const QString &column, double now);
    // The row whose filter a remove button takes: the current row when it is
    // selected, else the latest selected; -1 without a selection.
    static int lastSelectedRow(const QTableView &table);

    // Outlets.
    QComboBox *accountChooser() const { return accountChooser_; }
    QTableView *keywordTableView() const { return keywordTableView_; }
    QTableView *userTableView() const { return userTableView_; }
    QTableView *highlightUserTableView() const { return highlightUserTableView_; }
    QTableView *clientTableView() const { return clientTableView_; }
    QDialog *keywordAddingPanel() const;
    QDialog *sourceAddingPanel() const;
    QPushButton *keywordAddingConfirmButton() const { return keywordAddingConfirmButton_; }
    QPushButton *sourceAddingConfirmButton() const { return sourceAddingConfirmButton_; }
    QLineEdit *keywordTextField() const { return keywordTextField_; }
    QLineEdit *sourceTextField() const { return sourceTextField_; }
    QComboBox *keywordDurationPopupButton() const { return keywordDurationPopupButton_; }
    QComboBox *sourceDurationPopupButton() const { return sourceDurationPopupButton_; }
    QFrame *howToAddView() const;
    QCheckBox *filterPromotionsButton() const { return filterPromotionsButton_; }
    // The add and remove buttons by identifier ("keyword", "source", "user", "user-highlight").
    QToolButton *addButton(const QString &identifier) const;
    QToolButton *removeButton(const QString &identifier) const;

private:
    void setUp();
    QWidget *makeSection(const QString &title, const QString &identifier, bool canAdd, QTableView *&table,
                         QStandardItemModel *&model);
    QDialog *makeAddingPanel(const QString &name, const QString &prompt, QLineEdit *&field,
                             QComboBox *&duration, QPushButton *&confirm,
                             void (PMFiltersPreferencesController::*ok)(),
                             void (PMFiltersPreferencesController::*cancel)());
    void reload();
    void reloadTable(QStandardItemModel &model,
                     const std::vector<std::shared_ptr<PliroStatusFilter>> &filters);
    std::vector<std::shared_ptr<PliroStatusFilter>> filtersForIdentifier(const QString &identifier) const;
    QTableView *tableForIdentifier(const QString &identifier) const;
    void beginSheet(QDialog &panel, QLineEdit &field, QComboBox &duration, QPushButton &confirm);

    std::unique_ptr<QWidget> view_;
    std::shared_ptr<PliroAccount> selectedAccount_;
    QComboBox *accountChooser_ = nullptr;
    QTableView *keywordTableView_ = nullptr, *userTableView_ = nullptr, *highlightUserTableView_ = nullptr,
               *clientTableView_ = nullptr;
    QStandardItemModel *keywordModel_ = nullptr, *userModel_ = nullptr, *highlightUserModel_ = nullptr,
                       *clientModel_ = nullptr;
    // Top-level dialogs: whoever tears the widgets down first, we never delete twice.
    QPointer<QObject> keywordAddingPanel_, sourceAddingPanel_, howToAddView_;
    QPushButton *keywordAddingConfirmButton_ = nullptr, *sourceAddingConfirmButton_ = nullptr;
    QLineEdit *keywordTextField_ = nullptr, *sourceTextField_ = nullptr;
    QComboBox *keywordDurationPopupButton_ = nullptr, *sourceDurationPopupButton_ = nullptr;
    QToolButton *helpButton_ = nullptr;
    QCheckBox *filterPromotionsButton_ = nullptr;
    std::vector<QToolButton *> addButtons_, removeButtons_;
    std::vector<foundation::ObserverToken> observers_;
};
