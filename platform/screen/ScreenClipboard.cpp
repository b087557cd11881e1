/*
 * Fills an os::ClipboardSystem with three functions that write and read the clipboard of the
 * running Qt application. Each call looks the clipboard up afresh, so a read sees what any program
 * put there last. A read that finds no such format gives nullopt.
 */
#include "platform/screen/ScreenClipboard.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "platform/screen/ScreenUnits.h"

namespace screen {

namespace {

// Word processors take RTF under either name.
const char* const kRtfTypes[] = {"text/rtf", "application/rtf"};

const QMimeData* Held() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
}

}  // namespace

os::ClipboardSystem QtClipboard() {
  os::ClipboardSystem system;
  system.publish = [](const std::string* text, const std::string* rtf) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) return;
    // Null means the format is not offered, so two nulls empty the clipboard; a pointer to an
    // empty string still publishes.
    if (!text && !rtf) {
      clipboard->clear(QClipboard::Clipboard);
      return;
    }
    // Both formats go into one object because setMimeData replaces all that the clipboard held
    // before.
    auto* data = new QMimeData;
    if (text) data->setText(Q(*text));
    if (rtf)
      for (const char* type : kRtfTypes)
        data->setData(QString::fromLatin1(type), QByteArray(rtf->data(), static_cast<qsizetype>(rtf->size())));
    clipboard->setMimeData(data, QClipboard::Clipboard);  // the clipboard owns it
  };
  system.text = []() -> std::optional<std::string> {
    const QMimeData* data = Held();
    if (!data || !data->hasText()) return std::nullopt;
    return S(data->text());
  };
  system.rtf = []() -> std::optional<std::string> {
    const QMimeData* data = Held();
    if (!data) return std::nullopt;
    // The first name present wins, so text/rtf is preferred over application/rtf.
    for (const char* type : kRtfTypes)
      if (data->hasFormat(QString::fromLatin1(type))) return data->data(QString::fromLatin1(type)).toStdString();
    return std::nullopt;
  };
  return system;
}

}  // namespace screen
