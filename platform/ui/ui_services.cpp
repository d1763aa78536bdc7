#include "ui_services.h"
#include "first_window.h"
#include "common/vb.h"
#include "common/wait_notice.h"

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QGridLayout>
#include <QSpacerItem>
#include <QInputDialog>
#include <QLabel>
#include <QScreen>
#include <QTextDocument>
#include <QTextEdit>
#include <QtMath>
#include <QStyle>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>
#include <QWindow>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <utility>
#include <vector>

namespace fx {

QString msgAnswerName(MsgAnswer a)
{
    switch (a) {
    case MsgAnswer::OK: return QStringLiteral("OK");
    case MsgAnswer::Cancel: return QStringLiteral("Cancel");
    case MsgAnswer::Abort: return QStringLiteral("Abort");
    case MsgAnswer::Retry: return QStringLiteral("Retry");
    case MsgAnswer::Ignore: return QStringLiteral("Ignore");
    case MsgAnswer::Yes: return QStringLiteral("Yes");
    case MsgAnswer::No: return QStringLiteral("No");
    }
    return QString();
}

MsgAnswer msgDefaultAnswer(MsgButtons buttons, MsgDefault defaultButton)
{
    std::vector<MsgAnswer> order;
    switch (buttons) {
    case MsgButtons::OK: order = {MsgAnswer::OK}; break;
    case MsgButtons::OKCancel: order = {MsgAnswer::OK, MsgAnswer::Cancel}; break;
    case MsgButtons::AbortRetryIgnore: order = {MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore}; break;
    case MsgButtons::YesNoCancel: order = {MsgAnswer::Yes, MsgAnswer::No, MsgAnswer::Cancel}; break;
    case MsgButtons::YesNo: order = {MsgAnswer::Yes, MsgAnswer::No}; break;
    case MsgButtons::RetryCancel: order = {MsgAnswer::Retry, MsgAnswer::Cancel}; break;
    }
    const size_t k = defaultButton == MsgDefault::Third ? 2 : defaultButton == MsgDefault::Second ? 1 : 0;
    return k < order.size() ? order[k] : order.front();
}

MsgAnswer msgEscapeAnswer(MsgButtons buttons)
{
    switch (buttons) {
    case MsgButtons::OK: return MsgAnswer::OK;
    case MsgButtons::AbortRetryIgnore: return MsgAnswer::Abort;
    case MsgButtons::YesNo: return MsgAnswer::No;
    case MsgButtons::OKCancel:
    case MsgButtons::YesNoCancel:
    case MsgButtons::RetryCancel: break;
    }
    return MsgAnswer::Cancel;
}

bool msgAnswerFromName(const QString &name, MsgAnswer &a)
{
    for (MsgAnswer x : {MsgAnswer::OK, MsgAnswer::Cancel, MsgAnswer::Abort, MsgAnswer::Retry, MsgAnswer::Ignore,
                        MsgAnswer::Yes, MsgAnswer::No})
        if (msgAnswerName(x).compare(name, Qt::CaseInsensitive) == 0) {
            a = x;
            return true;
        }
    return false;
}

namespace {

// A message box is as narrow as its text: with a short text ("完成!") the
// title bar cut its title ("系…示"). The box is made wide enough for the
// whole title beside the window's icon and buttons.
void keepTitleWhole(QMessageBox &box)
{
    QFont font = box.font();
    font.setBold(true);
    const int width = QFontMetrics(font).horizontalAdvance(box.windowTitle()) + 160;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// A message box whose text is taller than the screen (a run that names many
// places) ended with its buttons and its last lines below the screen's edge:
// Qt sizes the box to its whole text as it is shown. The box is fitted into
// the free area of its screen then (and again once the window manager has
// told its frame); where it must lose height or width, its text goes into a
// scrolled view, so the buttons stay on the screen and every line can be read.
class ScreenMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event); // sizes the box to its text and places it
        fitShownWindowOnScreen(this, [this](const QSize &by) { scrollText(by); });
    }
    bool event(QEvent *event) override
    {
        // Qt sizes the box to its text again at each layout request: once the
        // text scrolls, the box keeps the size it was fitted to.
        if (m_scroll && event->type() == QEvent::LayoutRequest)
            return QDialog::event(event);
        return QMessageBox::event(event);
    }

private:
    void scrollText(const QSize &by)
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        auto *label = findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        QSize fitted = size() - by;
        if (!m_scroll && grid && label) {
            // Wider by the scroll bar where the screen has room, so the
            // lines break where they did (the frame counted as the window
            // system tells it, or as at least the borders it may draw).
            const int frame = std::max(frameGeometry().width() - width(), 16);
            const int room = screen() ? screen()->availableGeometry().width() - frame : fitted.width();
            fitted.setWidth(std::min(fitted.width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent),
                                     std::max(room, fitted.width())));
            // The text in a read-only view of its own, where it is: its lines
            // break between words, or anywhere in a word (a path) longer
            // than the view is wide; it can be selected and copied as before.
            int row = 0, column = 0, rows = 1, columns = 1;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
            grid->removeWidget(label);
            label->hide();
            m_scroll = new QTextEdit(this);
            m_scroll->setObjectName(QStringLiteral("messageText"));
            m_scroll->setReadOnly(true);
            m_scroll->setFrameShape(QFrame::NoFrame);
            m_scroll->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m_scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
            m_scroll->viewport()->setAutoFillBackground(false);
            m_scroll->document()->setDocumentMargin(0);
            m_scroll->setPlainText(label->text());
            grid->addWidget(m_scroll, row, column, rows, columns);
            grid->setRowStretch(row, 1); // the height the box has goes to the text
            m_scroll->show();            // made after the box was shown
        }
        setFixedSize(fitted);
        if (!m_scroll || !grid)
            return;
        // Made narrower, the text takes more lines than Qt sized the box
        // for: the box grows to show them all (a question's last line, its
        // question, included) as far as the screen has room, and the text
        // scrolls only beyond that.
        grid->activate();
        QTextDocument *text = m_scroll->document();
        text->setTextWidth(m_scroll->viewport()->width());
        const int missing = qCeil(text->size().height()) - m_scroll->viewport()->height();
        if (missing > 0)
            setFixedSize(width(), std::min(height() + missing, std::max(roomOnScreen(this).height(), height())));
    }

    QTextEdit *m_scroll = nullptr;
};

// An input box is fitted to the free area of its screen as a message box
// is: its prompt breaks into lines (a prompt naming thirty hidden sheets
// made a box 3630 pixels wide, its buttons past the screen's edge), and a
// box still larger than the screen is made to fit, buttons included.
class ScreenInputDialog : public QInputDialog {
public:
    using QInputDialog::QInputDialog;

    void setPrompt(const QString &prompt)
    {
        setLabelText(prompt);
        for (QLabel *label : findChildren<QLabel *>())
            label->setWordWrap(true);
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QInputDialog::showEvent(event);
        fitShownWindowOnScreen(this);
    }
};

// The window showWindow showed last, until the window manager activates a
// window: activation comes after the show, and a question asked in between
// belongs in front of the new window, not behind it over the old one.
QPointer<QWidget> g_opening;
// The ordinary window of this program that was active last, and the
// program's own window: where a question goes while the program is not in
// front.
QPointer<QWidget> g_lastActive;
QPointer<QWidget> g_programWindow;

bool isOrdinaryWindow(const QWidget *w)
{
    const Qt::WindowType type = w->windowType();
    return w->isVisible() && (type == Qt::Window || type == Qt::Dialog);
}

class ActivationWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowActivate && watched->isWidgetType()) {
            g_opening = nullptr;
            if (QWidget *w = static_cast<QWidget *>(watched)->window(); isOrdinaryWindow(w))
                g_lastActive = w;
        }
        return false;
    }
};

void watchActivation()
{
    static ActivationWatch *watch = nullptr;
    if (watch || !QCoreApplication::instance())
        return;
    watch = new ActivationWatch;
    watch->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(watch);
}

void noteOpening(QWidget *window)
{
    watchActivation();
    g_opening = window->isActiveWindow() ? nullptr : window;
}

// The window of this program a question goes to when no window of it is
// active: the one active last, the program's window, else the last visible
// ordinary top-level window.
QWidget *windowNotInFront()
{
    if (g_lastActive && isOrdinaryWindow(g_lastActive))
        return g_lastActive;
    if (g_programWindow && isOrdinaryWindow(g_programWindow))
        return g_programWindow;
    const QWidgetList tops = QApplication::topLevelWidgets();
    for (auto it = tops.crbegin(); it != tops.crend(); ++it)
        if (isOrdinaryWindow(*it))
            return *it;
    return nullptr;
}

// The ordinary window that owns `w`: w's own window, or for a tool window
// (floating toolbar, progress window, notice) the window it was opened over
// (its parent's, or the transient parent showWindow gave it).
QWidget *ownWindowOf(QWidget *w)
{
    for (int depth = 0; w && depth < 16; ++depth) {
        w = w->window();
        if (isOrdinaryWindow(w))
            return w;
        QWidget *owner = w->parentWidget();
        if (!owner)
            if (QWindow *handle = w->windowHandle(); handle && handle->transientParent())
                for (QWidget *top : QApplication::topLevelWidgets())
                    if (top->windowHandle() == handle->transientParent())
                        owner = top;
        w = owner;
    }
    return windowNotInFront();
}

struct KeptStarts {
    int holders = 0;
    QList<std::function<void()>> starts;
};

KeptStarts &keptStarts()
{
    static KeptStarts kept;
    return kept;
}

// The file dialogs' detail view shows sizes, types and dates the Chinese
// way ("6 字节", "XDT 文件", "文件夹", "2026/12/13 18:42") whatever the
// system's language is (Qt's file model writes them in the system's,
// English under a C or English locale), the dates in a column wide enough
// for them.
constexpr int kFileSizeColumn = 1, kFileTypeColumn = 2, kFileDateColumn = 3, kSmallestNameColumn = 160;

class FileDetailDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const auto *model = qobject_cast<const QFileSystemModel *>(index.model());
        if (!model)
            return;
        const QLocale chinese(QLocale::Chinese, QLocale::China);
        if (index.column() == kFileDateColumn)
            option->text = chinese.toString(model->lastModified(index), QStringLiteral("yyyy/M/d H:mm"));
        else if (index.column() == kFileSizeColumn && !model->isDir(index))
            option->text = model->size(index) < 1024 ? QStringLiteral("%1 字节").arg(model->size(index))
                                                     : chinese.formattedDataSize(model->size(index));
        else if (index.column() == kFileTypeColumn) {
            const QString suffix = model->fileInfo(index).suffix().toUpper();
            option->text = model->isDir(index) ? QStringLiteral("文件夹")
                           : suffix.isEmpty()  ? QStringLiteral("文件")
                                               : suffix + QStringLiteral(" 文件");
        }
    }
};

// The question (message box, input box or file dialog) being asked, the
// innermost while one asks over another: a window shown meanwhile (a
// progress window that comes up once its run has taken a moment, the run
// waiting for the answer) must leave it the keyboard.
QPointer<QDialog> g_asking;

class Asking {
public:
    explicit Asking(QDialog &question) : m_outer(std::exchange(g_asking, &question)) {}
    ~Asking() { g_asking = m_outer; }
    Asking(const Asking &) = delete;
    Asking &operator=(const Asking &) = delete;

private:
    QPointer<QDialog> m_outer;
};

// The question in front that a window shown now would come over, or nullptr.
QDialog *questionInFront()
{
    return g_asking && g_asking->isVisible() && QApplication::activeModalWidget() == g_asking ? g_asking.data() : nullptr;
}

// Gives the keyboard back to the window a modeless window was opened over
// when the modeless window closes with the keyboard. The window manager
// gives it to the window it finds first in its own order, which may be
// another program's: with two shells open, the control panel and its last
// message closing at once, it gave the keyboard to the other shell behind,
// and back to that shell again when the error report opened next closed.
class KeyboardBackOnClose : public QObject {
public:
    KeyboardBackOnClose(QWidget *window, QWidget *opener) : QObject(window), m_opener(opener)
    {
        window->installEventFilter(this);
    }
    void setOpener(QWidget *opener) { m_opener = opener; }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Hide || watched != parent())
            return false;
        auto *window = static_cast<QWidget *>(watched);
        // A window closed while another window of the program has the
        // keyboard, or a modal dialog holds the program, leaves it where it
        // is. (Hidden, the widget no longer counts as active; its platform
        // window keeps the keyboard until the window manager moves it.)
        const bool hadKeyboard = window->isActiveWindow()
                                 || (window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle());
        if (!hadKeyboard || QApplication::activeModalWidget() || !m_opener)
            return false;
        QTimer::singleShot(0, m_opener, [opener = m_opener] {
            if (opener && opener->isVisible() && !QApplication::activeModalWidget()) {
                opener->raise();
                opener->activateWindow();
            }
        });
        return false;
    }

private:
    QPointer<QWidget> m_opener;
};

void giveKeyboardBackOnClose(QWidget *window, QWidget *opener)
{
    if (!opener || opener == window)
        return;
    // (findChild would take any child: the class has no meta-object of its own.)
    for (QObject *child : window->children())
        if (auto *watch = dynamic_cast<KeyboardBackOnClose *>(child)) {
            watch->setOpener(opener);
            return;
        }
    new KeyboardBackOnClose(window, opener);
}

// Qt's own file dialog (the same on every desktop, in Chinese with the
// program's translations), the chosen file or "" on cancel.
QString runFileDialog(QFileDialog &dialog)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto *view = dialog.findChild<QTreeView *>(QStringLiteral("treeView"))) {
        auto *details = new FileDetailDelegate(view);
        for (int column : {kFileSizeColumn, kFileTypeColumn, kFileDateColumn})
            view->setItemDelegateForColumn(column, details);
        QHeaderView *header = view->header();
        const int width = view->fontMetrics().horizontalAdvance(QStringLiteral("2026/12/31 23:59")) + 24;
        if (header->sectionSize(kFileDateColumn) < width)
            header->resizeSection(kFileDateColumn, width);
        // Once laid out, the name column gives up what the columns need
        // beyond the view's width, so that the dates show without scrolling.
        QTimer::singleShot(0, view, [view, header] {
            const int over = header->length() - view->viewport()->width();
            if (over > 0)
                header->resizeSection(0, std::max(kSmallestNameColumn, header->sectionSize(0) - over));
        });
    }
    bringForwardWhenShown(&dialog);
    const Asking asking(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    return dialog.selectedFiles().value(0);
}

class QtUiServices : public UiServices {
public:
    MsgAnswer messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon, MsgDefault defaultButton) override
    {
        ScreenMessageBox box(dialogParent());
        box.setWindowTitle(questionTitle(title));
        box.setText(text);
        switch (icon) {
        case MsgIcon::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgIcon::Question: box.setIcon(QMessageBox::Question); break;
        case MsgIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgIcon::Information: box.setIcon(QMessageBox::Information); break;
        case MsgIcon::None: break;
        }
        QMessageBox::StandardButtons sb;
        switch (buttons) {
        case MsgButtons::OK: sb = QMessageBox::Ok; break;
        case MsgButtons::OKCancel: sb = QMessageBox::Ok | QMessageBox::Cancel; break;
        case MsgButtons::AbortRetryIgnore: sb = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore; break;
        case MsgButtons::YesNoCancel: sb = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
        case MsgButtons::YesNo: sb = QMessageBox::Yes | QMessageBox::No; break;
        case MsgButtons::RetryCancel: sb = QMessageBox::Retry | QMessageBox::Cancel; break;
        }
        box.setStandardButtons(sb);
        switch (msgDefaultAnswer(buttons, defaultButton)) {
        case MsgAnswer::OK: box.setDefaultButton(QMessageBox::Ok); break;
        case MsgAnswer::Cancel: box.setDefaultButton(QMessageBox::Cancel); break;
        case MsgAnswer::Abort: box.setDefaultButton(QMessageBox::Abort); break;
        case MsgAnswer::Retry: box.setDefaultButton(QMessageBox::Retry); break;
        case MsgAnswer::Ignore: box.setDefaultButton(QMessageBox::Ignore); break;
        case MsgAnswer::Yes: box.setDefaultButton(QMessageBox::Yes); break;
        case MsgAnswer::No: box.setDefaultButton(QMessageBox::No); break;
        }
        keepTitleWhole(box);
        // In front with its window and with the keyboard, once it is shown.
        bringForwardWhenShown(&box);
        const Asking asking(box);
        switch (box.exec()) {
        case QMessageBox::Ok: return MsgAnswer::OK;
        case QMessageBox::Abort: return MsgAnswer::Abort;
        case QMessageBox::Retry: return MsgAnswer::Retry;
        case QMessageBox::Ignore: return MsgAnswer::Ignore;
        case QMessageBox::Yes: return MsgAnswer::Yes;
        case QMessageBox::No: return MsgAnswer::No;
        default: return msgEscapeAnswer(buttons);
        }
    }
    InputResult inputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        ScreenInputDialog dialog(dialogParent());
        dialog.setWindowTitle(questionTitle(title));
        dialog.setPrompt(prompt);
        dialog.setTextValue(defaultText);
        bringForwardWhenShown(&dialog);
        const Asking asking(dialog);
        InputResult r;
        r.cancelled = dialog.exec() != QDialog::Accepted;
        if (!r.cancelled)
            r.text = dialog.textValue();
        return r;
    }
    InputResult rangeInputBox(const QString &prompt, const QString &title, const QString &defaultText) override
    {
        return inputBox(prompt, title, defaultText);
    }
    QString browseFolder(const QString &title) override
    {
        QFileDialog dialog(dialogParent(), title);
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        return runFileDialog(dialog);
    }
    QString openFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        QFileDialog dialog(dialogParent(), title, dir, filter);
        dialog.setFileMode(QFileDialog::ExistingFile);
        return runFileDialog(dialog);
    }
    QString saveFileName(const QString &title, const QString &dir, const QString &filter) override
    {
        QFileDialog dialog(dialogParent(), title, dir, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        return runFileDialog(dialog);
    }
    int execDialog(QDialog *dialog) override
    {
        const DialogOverOwner owner(dialog);
        bringForwardWhenShown(dialog);
        fitWindowOnScreen(dialog);
        return dialog->exec();
    }
    void showWindow(QWidget *window) override
    {
        // While a question waits for its answer, a window shown meanwhile
        // (a progress window that comes up once its run has taken a moment)
        // belongs to the window the question stands over; it comes up
        // without the keyboard and under the question, which keeps both.
        QDialog *question = questionInFront();
        if (question == window)
            question = nullptr;
        // A modeless window stays above the window it was opened from, and
        // gives it the keyboard back when it closes.
        QWidget *opener = window->parentWidget() ? ownWindowOf(window->parentWidget())
                          : question             ? ownWindowOf(question->parentWidget())
                                                 : dialogParent();
        if (opener && opener != window) {
            if (!window->parentWidget()) {
                window->winId();
                if (QWindow *handle = window->windowHandle())
                    handle->setTransientParent(opener->window()->windowHandle());
            }
            giveKeyboardBackOnClose(window, opener->window());
        }
        fitWindowOnScreen(window);
        if (question) {
            const bool was = window->testAttribute(Qt::WA_ShowWithoutActivating);
            window->setAttribute(Qt::WA_ShowWithoutActivating, true);
            window->show();
            window->setAttribute(Qt::WA_ShowWithoutActivating, was);
            question->raise();
            return;
        }
        window->show();
        window->raise();
        window->activateWindow();
        noteOpening(window);
    }
    bool startProgram(const QString &program, const QStringList &arguments, WindowStyle style) override
    {
        if (!QFileInfo(program).isExecutable())
            return false;
        if (keepProgramStart(style, [program, arguments] { QProcess::startDetached(program, arguments); }))
            return true;
        return QProcess::startDetached(program, arguments);
    }
    bool openDocument(const QString &path) override
    {
        // The desktop's opener reports success even when no program takes the
        // file's type: ask for the type's program first.
        const QString query = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
        if (!query.isEmpty()) {
            QProcess p;
            p.start(query, {QStringLiteral("query"), QStringLiteral("default"),
                            QMimeDatabase().mimeTypeForFile(path).name()});
            if (p.waitForFinished(5000) && p.exitStatus() == QProcess::NormalExit
                && p.readAllStandardOutput().trimmed().isEmpty())
                return false;
        }
        const QUrl url = QUrl::fromLocalFile(path);
        if (keepProgramStart(WindowStyle::NormalFocus, [url] { QDesktopServices::openUrl(url); }))
            return true;
        return QDesktopServices::openUrl(url);
    }
    void wait(double seconds) override
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < qint64(seconds * 1000)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
    }
    void setClipboardText(const QString &text) override
    {
        if (auto *cb = QGuiApplication::clipboard())
            cb->setText(text);
    }
    QString clipboardText() override
    {
        auto *cb = QGuiApplication::clipboard();
        return cb ? cb->text() : QString();
    }
    void setClipboardImage(const QImage &image) override
    {
        if (auto *cb = QGuiApplication::clipboard())
            cb->setImage(image);
    }
    QImage clipboardImage() override
    {
        auto *cb = QGuiApplication::clipboard();
        return cb ? cb->image() : QImage();
    }
    quint64 clipboardSerial() override
    {
        auto *cb = QGuiApplication::clipboard();
        if (!cb)
            return 0;
        if (!m_watching) {
            m_watching = true;
            QObject::connect(cb, &QClipboard::dataChanged, cb, [this] { ++m_serial; });
        }
        return m_serial;
    }
    bool m_watching = false;
    quint64 m_serial = 1;
    void processEvents() override { QCoreApplication::processEvents(); }
};

UiServices *g_current = nullptr;

} // namespace

QWidget *dialogParent()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    watchActivation();
    if (QWidget *w = QApplication::activeModalWidget())
        return w;
    if (g_opening && g_opening->isVisible())
        return ownWindowOf(g_opening);
    if (QWidget *w = QApplication::activeWindow())
        return ownWindowOf(w);
    return windowNotInFront();
}

void setProgramWindow(QWidget *window)
{
    watchActivation();
    g_programWindow = window;
}

void bringForwardWhenShown(QWidget *dialog)
{
    QTimer::singleShot(0, dialog, [dialog] {
        if (QWidget *owner = dialog->parentWidget())
            owner->window()->raise();
        dialog->raise();
        dialog->activateWindow();
    });
}

DialogOverOwner::DialogOverOwner(QDialog *dialog) : m_dialog(dialog)
{
    QWidget *parent = dialog->parentWidget() ? nullptr : dialogParent();
    if (parent && parent != dialog) {
        m_parent = parent;
        dialog->setParent(parent, dialog->windowFlags() | Qt::Dialog);
    }
}

DialogOverOwner::~DialogOverOwner()
{
    if (m_parent && m_dialog && m_dialog->parentWidget() == m_parent)
        m_dialog->setParent(nullptr, m_dialog->windowFlags());
}

namespace {
std::function<QString()> &subjectSource()
{
    static std::function<QString()> source;
    return source;
}

// The subject the innermost QuestionsAbout gives, if one lives.
std::optional<QString> &subjectOverride()
{
    static std::optional<QString> subject;
    return subject;
}
} // namespace

void setQuestionSubject(std::function<QString()> source) { subjectSource() = std::move(source); }

QuestionsAbout::QuestionsAbout(const QString &subject) : m_outer(std::exchange(subjectOverride(), subject)) {}

QuestionsAbout::~QuestionsAbout() { subjectOverride() = m_outer; }

QString questionTitle(const QString &title)
{
    const QString subject = subjectOverride() ? *subjectOverride()
                            : subjectSource() ? subjectSource()()
                                              : QString();
    if (subject.isEmpty())
        return title;
    return title.isEmpty() ? subject : title + QStringLiteral(" - ") + subject;
}

ProgramStartsAfterQuestions::ProgramStartsAfterQuestions() { ++keptStarts().holders; }

ProgramStartsAfterQuestions::~ProgramStartsAfterQuestions()
{
    KeptStarts &kept = keptStarts();
    if (--kept.holders > 0)
        return;
    const QList<std::function<void()>> starts = std::exchange(kept.starts, {});
    for (const auto &start : starts)
        start();
}

bool keepProgramStart(WindowStyle style, std::function<void()> start)
{
    KeptStarts &kept = keptStarts();
    if (kept.holders == 0 || style == WindowStyle::Hide)
        return false;
    kept.starts.append(std::move(start));
    return true;
}

bool installChineseTranslations()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    const QString name = QStringLiteral("qtbase_zh_CN");
    const QStringList folders = {QCoreApplication::applicationDirPath() + QStringLiteral("/translations"),
                                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    for (const QString &folder : folders)
        if (t->load(name, folder)) {
            QCoreApplication::installTranslator(t);
            translator = t;
            return true;
        }
    delete t;
    return false;
}

UiServices &ui()
{
    static QtUiServices qtServices;
    return g_current ? *g_current : qtServices;
}

void setUi(UiServices *services) { g_current = services; }

namespace {
std::function<void(const QString &)> &helpViewer()
{
    static std::function<void(const QString &)> viewer;
    return viewer;
}
} // namespace

void setHelpViewer(std::function<void(const QString &)> viewer) { helpViewer() = std::move(viewer); }

void UiServices::showHelpPage(const QString &path)
{
    if (helpViewer())
        helpViewer()(path);
    else
        openDocument(path);
}

namespace {
// Every wait the program's code reports goes to the services in use.
const bool g_waitsShown = [] {
    setWaitNoticeHandler([](const QString &text, bool first) { ui().waitNotice(text, first); });
    return true;
}();
} // namespace

void UiServices::waitNotice(const QString &text, bool first)
{
    Q_UNUSED(first);
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    static QPointer<QLabel> window;
    if (text.isEmpty()) {
        if (window)
            window->hide();
        return;
    }
    if (!window) {
        window = new QLabel;
        window->setObjectName(QStringLiteral("waitNotice"));
        window->setWindowFlags(Qt::Tool | Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint);
        window->setFrameStyle(QFrame::Panel | QFrame::Raised);
        window->setLineWidth(2);
        window->setMargin(16);
        window->setWordWrap(true);
        window->setFixedWidth(420);
        window->setAttribute(Qt::WA_ShowWithoutActivating);
    }
    window->setText(text);
    window->adjustSize();
    if (!window->isVisible()) {
        const QWidget *over = dialogParent();
        const QRect area = over ? over->frameGeometry() : QRect(QPoint(0, 0), window->screen()->availableSize());
        window->move(area.center() - QPoint(window->width() / 2, window->height() / 2));
        window->show();
        window->raise();
    }
    // The program waits on its one thread, inside a database call: the
    // notice is painted at once, and no event is handled (a timer or posted
    // call could reach the same database while its statement waits).
    window->repaint();
    QGuiApplication::sync();
}

void UiServices::showHostedWindow(QWidget *window)
{
    if (window->parentWidget())
        window->show();
}

void guardHandler(const std::function<void()> &handler)
{
    try {
        handler();
    } catch (const VbError &e) {
        ui().messageBox(QStringLiteral("运行时错误 '%1':\n\n%2").arg(e.number()).arg(e.description()),
                        QStringLiteral("系统提示"), MsgButtons::OK, MsgIcon::Critical);
    } catch (const std::exception &e) {
        ui().messageBox(QStringLiteral("运行时错误:\n\n%1").arg(QString::fromLocal8Bit(e.what())),
                        QStringLiteral("系统提示"), MsgButtons::OK, MsgIcon::Critical);
    }
}

} // namespace fx
