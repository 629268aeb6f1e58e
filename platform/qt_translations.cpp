/*
 * Keeps the wanted locale, the folder and the installed translator in one static state.
 * SetQtLanguage and ApplyQtLanguage both end in Install, which removes the old translator before
 * it tries the new one. Setting the folder only stores it, so it counts from the next install on.
 */
#include "platform/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <QtDebug>
#include <memory>

namespace {

struct TQtLanguage {
  std::string Locale;
  std::string Folder;
  // Owned here, since Qt keeps only a pointer to an installed translator.
  std::unique_ptr<QTranslator> Installed;
};

TQtLanguage& State() {
  static TQtLanguage state;
  return state;
}

QString Folder() {
  const std::string& f = State().Folder;
  return f.empty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : QString::fromStdString(f);
}

bool Install() {
  TQtLanguage& s = State();
  if (s.Installed) {
    QCoreApplication::removeTranslator(s.Installed.get());
    s.Installed.reset();
  }
  // Without an application object the locale just stays stored, which counts as success;
  // ApplyQtLanguage can install it later.
  if (s.Locale.empty() || s.Locale == "en" || !QCoreApplication::instance()) return true;
  auto translator = std::make_unique<QTranslator>();
  const QString locale = QString::fromStdString(s.Locale);
  // qt_<locale> names qtbase_<locale> and the other modules' files.
  if (!translator->load(QStringLiteral("qt_") + locale, Folder()) &&
      !translator->load(QStringLiteral("qtbase_") + locale, Folder())) {
    qDebug().noquote() << "no Qt translation for" << locale << "in" << Folder() << "- Qt's texts stay English";
    return false;
  }
  QCoreApplication::installTranslator(translator.get());
  s.Installed = std::move(translator);
  return true;
}

}  // namespace

bool SetQtLanguage(const std::string& locale) {
  State().Locale = locale;
  return Install();
}

void ApplyQtLanguage() { Install(); }

void SetQtTranslationsFolder(const std::string& folder) { State().Folder = folder; }
