// "OrvelMDIClass": the frame window. From top to bottom the tool bar, the transport row, the MDI
// client with the document windows and the status bar; it owns the two menus and routes every
// command to its handler.
#pragma once

#include <QWidget>

#include <array>
#include <functional>
#include <map>

#include "editor_state.h"
#include "frame_messages.h"
#include "platform/gui/window_message.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QVBoxLayout;

namespace orvel::editor {

class DocumentWindow;
class FrameInstruments;

class FrameWindow : public QWidget, public MessageWindow, public FrameHost {
    Q_OBJECT
public:
    FrameWindow();
    ~FrameWindow() override;

    LResult message(uint32_t msg, WParam wParam, LParam lParam) override;

    // The command router; returns true when a handler claimed the command.
    bool routeCommand(int id, int notifyCode = 0, QWidget *control = nullptr);
    // Handlers of the later parts of the editor (and of tests) take over a command here; a command
    // of the table without one is claimed and does nothing yet.
    using CommandHandler = std::function<void(int id)>;
    void setCommandHandler(int id, CommandHandler handler);
    // The effects host claims its command numbers through this.
    void setEffectsRouter(std::function<bool(int id)> router) { effectsRouter_ = std::move(router); }

    QMdiArea *client() const { return client_; }
    QMenuBar *plainMenu() const { return plainBar_; }
    QMenuBar *documentMenu() const { return documentBar_; }
    QMenuBar *currentMenu() const;
    QWidget *widget() override { return this; }
    uintptr_t plainMenuHandle() const override;
    uintptr_t documentMenuHandle() const override;
    QMenu *windowMenu() const { return windowMenu_; }
    QMenu *editMenu() const { return editMenu_; }

    QWidget *toolBar() const { return toolBar_; }
    QWidget *statusPanel() const { return statusPanel_; }
    QWidget *statusBar() const { return statusBar_; }
    QWidget *transportButton(int index) const { return transport_[static_cast<size_t>(index)]; }
    QRect mdiClientGeometry() const;

    // Document activation and the close of the last one switch the menus.
    void documentActivated(DocumentWindow *window) override;
    void lastDocumentClosed() override;

    // Enables the clipboard-dependent items of the Edit menu as it opens.
    void updateEditMenu();
    void updateTransportButtons() override;
    void setStatusFormat(int format);
    void showToolBar(bool shown);
    // The tool bar, status fields and transport buttons the start gives the frame; a frame
    // without them works on, drawn without them.
    void attachInstruments(FrameInstruments &instruments);

    // Closes every document window (3003); false when one refused.
    bool closeAllDocuments();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void buildMenus();
    void buildAcceleratorTable();
    void layoutClient();
    void showMenu(QMenuBar *bar);
    void onSubWindowActivated(QMdiSubWindow *sub);
    void fillWindowList();
    void onAccelerator(int id);
    void openAssocFile();
    void endSession();

    QVBoxLayout *layout_ = nullptr;
    QWidget *area_ = nullptr;   // the client area below the menu bar
    QMdiArea *client_ = nullptr;
    QMenuBar *plainBar_ = nullptr;
    QMenuBar *documentBar_ = nullptr;
    QMenu *windowMenu_ = nullptr;
    QMenu *editMenu_ = nullptr;
    QWidget *toolBar_ = nullptr;
    QWidget *statusPanel_ = nullptr;
    QWidget *statusBar_ = nullptr;
    std::array<QWidget *, 5> transport_{};
    std::map<int, CommandHandler> handlers_;
    std::function<bool(int)> effectsRouter_;
    bool ending_ = false;
};

// The frame's own commands, carried by their rows of the command table; a handler given with
// setCommandHandler takes a command over.
namespace frame_commands {
void newSound(FrameWindow &frame, int id); // in the settings' format, without a question
void exitEditor(FrameWindow &frame, int id);
void about(FrameWindow &frame, int id);
void helpContents(FrameWindow &frame, int id);
void closeDocument(FrameWindow &frame, int id);
void closeAll(FrameWindow &frame, int id);
void selectAll(FrameWindow &frame, int id);
void loopSample(FrameWindow &frame, int id);
void statusFormat(FrameWindow &frame, int id);
void toolBar(FrameWindow &frame, int id);
void ruler(FrameWindow &frame, int id);
void rewindOrForward(FrameWindow &frame, int id);
void tile(FrameWindow &frame, int id);
void cascade(FrameWindow &frame, int id);
void arrangeIcons(FrameWindow &frame, int id);
void minimizeAll(FrameWindow &frame, int id);
} // namespace frame_commands

} // namespace orvel::editor
