// "pavaccam practice migrate" to a real PostgreSQL: all or nothing, no row
// twice, refusals; "practice check" names the engine and schema.
#include "PostgresEssai.h"
#include "ReferenceEssai.h"
#include "TestSupport.h"

#include "db/BasePratique.h"
#include "practice/Historique.h"
#include "practice/PratiqueActes.h"

#include <QProcess>
#include <QTest>

#include <memory>

using namespace pava;
using test::rangee;

class TstPratique : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::IsolatedEnvironment> m_env;
    test::JeuEssai m_jeu;
    QString m_uri;

    QString ccam001() const { return m_jeu.data + "/CCAM001.mdb"; }
    QString cotation() const { return m_jeu.rsc + "/Cotation.mdb"; }

    struct Sortie
    {
        int statut = -1;
        QString out;
        QString err;
    };
    static Sortie pavaccam(const QStringList& arguments)
    {
        QProcess p;
        p.start(QStringLiteral(PAVACCAM_CLI), arguments);
        p.waitForFinished(60000);
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    Sortie migrer(const QStringList& options = {}) const
    {
        return pavaccam(QStringList{"practice", "migrate", "--data", m_jeu.data, "--rsc", m_jeu.rsc,
                                    "--to", m_uri} +
                        options);
    }
    QStringList contenuServeur() const
    {
        QStringList t;
        for (const pratique::Table& table : pratique::tablesPratique()) {
            QStringList colonnes;
            for (const QString& c : table.colonnes)
                colonnes << "coalesce(CAST(\"" + c + "\" AS text), '-')";
            t << table.nom + ": " +
                     test::colonne(m_uri, "SELECT " + colonnes.join(" || '|' || ") + " FROM " +
                                              table.nom + " ORDER BY rowid")
                         .join(", ");
        }
        return t;
    }

private Q_SLOTS:
    void init()
    {
        m_env = std::make_unique<test::IsolatedEnvironment>();
        m_jeu = test::creerJeuEssai(*m_env);
        QVERIFY2(m_jeu.erreur.isEmpty(), qPrintable(m_jeu.erreur));
        QString raison;
        m_uri = test::nouvelleBasePostgres(&raison);
        if (m_uri.isEmpty())
            QSKIP(qPrintable(raison));
        QVERIFY(test::ajouterActesComposes(ccam001(), {{"NGAPC,DEQP00310____0", "Bilan d''ECG"}}));
        QVERIFY(test::executer(cotation(), "INSERT INTO cotation_table_CCAM VALUES (?, ?)",
                               {"DEQP00310____0", "ECG"}));
        QVERIFY(test::executer(cotation(),
                               "INSERT INTO cotation_date_CCAM VALUES (?, ?, ?, ?, ?, ?, ?)",
                               {"DEQP00310____0", "ECG", "15/01/2026", 94.49, 94.49, 14.4, 14.4}));
    }
    void cleanup() { m_env.reset(); }

    void copieEtReprises_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("ajout"); // a composed act added to the files meanwhile
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("composes"); // composed acts on the server afterwards
        rangee("deuxième copie refusée", QStringList{}, QString(), 1,
               "contient déjà des données de la pratique", 1);
        rangee("fusion sans rien de neuf", QStringList{"--fusionner"}, QString(), 0,
               "Copie terminée", 1);
        rangee("fusion d'un acte composé neuf", QStringList{"--fusionner"}, "Zona", 0,
               "Copie terminée", 2);
    }
    void copieEtReprises()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, ajout);
        QFETCH(int, statut);
        QFETCH(QString, message);
        QFETCH(int, composes);
        const Sortie premiere = migrer();
        QVERIFY2(premiere.statut == 0, qPrintable(premiere.err));
        QVERIFY2(premiere.out.contains(
                     QRegularExpression("PavaACTES +fichiers : 1, base avant : 0, base après : 1")),
                 qPrintable(premiere.out));
        const QStringList copie = contenuServeur();
        QVERIFY2(copie.contains("PavaACTES: NGAPC,DEQP00310____0|Bilan d''ECG|-|-"),
                 qPrintable(copie.join('\n')));
        QVERIFY2(copie.contains("cotation_date_CCAM: DEQP00310____0|ECG|2026-01-15|94.49|94.49|"
                                "14.4|14.4"),
                 qPrintable(copie.join('\n')));
        QCOMPARE(test::colonne(m_uri, "SELECT count(*) FROM CCAM_7"),
                 test::colonne(ccam001(), "SELECT count(*) FROM CCAM_7"));

        if (!ajout.isEmpty())
            QVERIFY(test::ajouterActesComposes(ccam001(), {{"ZZZZ001", ajout}}));
        const Sortie reprise = migrer(options);
        QCOMPARE(reprise.statut, statut);
        QVERIFY2((reprise.out + reprise.err).contains(message),
                 qPrintable(reprise.out + reprise.err));
        QCOMPARE(test::colonne(m_uri, "SELECT count(*) FROM PavaACTES"),
                 QStringList{QString::number(composes)});
        QStringList attendu = copie;
        if (!ajout.isEmpty())
            attendu[1] += ", ZZZZ001|" + ajout + "|-|-";
        QCOMPARE(contenuServeur(), attendu);
    }

    void refus_data()
    {
        QTest::addColumn<QString>("uri"); // "" = the test's database
        QTest::addColumn<QString>("preparation");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("message");
        rangee("mot de passe dans l'adresse", "postgresql://pavaccam:secret@localhost/x", QString(),
               1, "mot de passe");
        rangee("serveur injoignable", "postgresql:///x?host=/nulle/part&user=pavaccam", QString(),
               3, "ne répond pas");
        rangee("date illisible", QString(),
               "INSERT INTO cotation_date_CCAM (cot__date, date_valid) VALUES ('X', 'mardi')", 1,
               "La date « mardi » de la ligne 2 de cotation_date_CCAM");
        rangee("montant illisible", QString(),
               "INSERT INTO cotation_date_CCAM (cot__date, date_valid, cot_secu) VALUES ('X', "
               "'2026-01-01', 'douze')",
               1, "(ligne 2 de cotation_date_CCAM");
    }
    void refus()
    {
        QFETCH(QString, uri);
        QFETCH(QString, preparation);
        QFETCH(int, statut);
        QFETCH(QString, message);
        if (!preparation.isEmpty())
            QVERIFY(test::executer(cotation(), preparation));
        if (!uri.isEmpty())
            m_uri = uri;
        const Sortie s = migrer();
        QCOMPARE(s.statut, statut);
        QVERIFY2(s.err.contains(message), qPrintable(s.err));
        if (uri.isEmpty())
            QCOMPARE(test::colonne(m_uri, "SELECT count(*) FROM CCAM_7"), QStringList{"0"});
    }

    // Once switched, the act search reads the server.
    void rechercheSurLeServeur()
    {
        QCOMPARE(migrer().statut, 0);
        qputenv("PAVACCAM_BASE", m_uri.toUtf8());
        QCOMPARE(lireHabituels(m_jeu.data).size(),
                 test::colonne(ccam001(), "SELECT count(*) FROM CCAM_7").value(0).toInt());
        const QString historiqueServeur = fichierHistorique(m_jeu.rsc);
        QCOMPARE(historiqueServeur, m_uri);
        QString erreur;
        QHash<QString, std::int64_t> actes = lireHistorique(historiqueServeur, &erreur);
        QVERIFY2(erreur.isEmpty(), qPrintable(erreur));
        QCOMPARE(actes.value("DEQP003"), QDate(2026, 1, 15).toJulianDay());
        QVERIFY(!actes.contains("QZJA002"));
        QCOMPARE(historique::ajouter(historique::cheminBase(m_jeu.rsc),
                                     QStringLiteral("QZJA00210____1§30.00§24.69§Suture"),
                                     QDate(2026, 3, 10))
                     .issue,
                 historique::Bilan::Issue::Enregistre);
        actes = lireHistorique(historiqueServeur, &erreur);
        QCOMPARE(actes.value("QZJA002"), QDate(2026, 3, 10).toJulianDay());
    }

    void verification()
    {
        qunsetenv("PAVACCAM_BASE");
        Sortie s = pavaccam({"practice", "check"});
        QCOMPARE(s.statut, 0);
        QVERIFY2(s.out.contains("fichiers SQLite"), qPrintable(s.out));
        m_env->writeProfile("[PavaCCAM]\nBase=" + m_uri.toUtf8() + "\n");
        s = pavaccam({"practice", "check"});
        QCOMPARE(s.statut, 0);
        QVERIFY2(s.out.contains("section [PavaCCAM]") && s.out.contains("version du schéma : 1"),
                 qPrintable(s.out));
        QVERIFY(test::executer(m_uri, "UPDATE pavaccam_version SET version = 99"));
        s = pavaccam({"practice", "check", "--to", m_uri});
        QCOMPARE(s.statut, 1);
        QVERIFY2(s.err.contains("version plus récente"), qPrintable(s.err));
    }
};

QTEST_GUILESS_MAIN(TstPratique)
#include "tst_pratique.moc"
