#pragma once
// The environment every host test starts the program in: offscreen, its own instance key and
// profile folder, the first frame's figures printed (they tell a test the window is up), and a
// store address on this machine that nothing answers.
#include <QProcessEnvironment>
#include <QString>

inline QProcessEnvironment hostEnv(const QString& key, const QString& supportDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("KAVREL_INSTANCE_KEY", key);
    env.insert("KAVREL_APP_SUPPORT_DIR", supportDir);
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    env.insert("KAVREL_MEASURE_START", "1");
    env.insert("KAVREL_API_ORIGIN", "http://127.0.0.1:9");  // never the internet
    return env;
}
