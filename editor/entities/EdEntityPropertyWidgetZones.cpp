// Zone rows of the property page: sizes, defense owner and priority, ambience sounds, music tracks and times.
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTabWidget>

#include <cmath>

#include "BaseAssert.h"
#include "EdDaytime.h"
#include "EdEntityPropertyWidget.h"
#include "EdPrompt.h"
#include "EdSoundFile.h"
#include "EdSessionData.h"
#include "EdToolView.h"
#include "EdTsTeamSetupAccess.h"
#include "GdEntityArea.h"
#include "GdEntityQuadTree.h"
#include "GdEntitySoundZones.h"
#include "GdEntityZone.h"
#include "GeoAABox.h"
#include "LogTeamSetup.h"
#include "MatMatrix43.h"

namespace {

// Six significant digits without trailing zeros: 12.5 shows as "12.5", and 1234567 as
// "1.23457e+06", which toFloat() reads back as a number.
QString ZonesNumber(float value) {
    return QString::number(value, 'g', 6);
}

// Puts the local box into world space and accepts it only when it lies wholly inside the bounds of
// the quad tree; a box that merely touches or crosses the border is refused. Without a quad tree
// nothing is accepted. The size test is written as a negated "<=", so a NaN corner fails it too.
bool InsideWorld(const CMatVector3& minimum, const CMatVector3& maximum, const CMatMatrix43& transform) {
    // A typed size of zero or below would give an inverted box, which is no size at all.
    if (!(minimum.x <= maximum.x && minimum.y <= maximum.y && minimum.z <= maximum.z)) return false;
    const CGeoAABox local(minimum, maximum);
    const CGdEntityQuadTree* tree = CGdEntityQuadTree::GetInstance();
    if (!tree) return false;
    return tree->GetBounds().Classify(local.Transform(transform)).result == CGeoIntersection::Inside;
}

}  // namespace

// --- sizes ---

bool CEdEntityPropertyWidget::IsRadiusInsideWorld(float radius, const CMatMatrix43& transform) {
    // The box bottom sits at 0.001 while its top is the radius, so a radius of 0 gives 0.001 > 0
    // on the y axis and is refused as inverted. Unreadable text, which toFloat() turns into 0, is
    // caught by the same test.
    return InsideWorld(CMatVector3(-radius, 0.001f, -radius), CMatVector3(radius, radius, radius), transform);
}

bool CEdEntityPropertyWidget::IsBoxInsideWorld(const CMatVector3& minimum, const CMatVector3& maximum,
                                               const CMatMatrix43& transform) {
    return InsideWorld(minimum, maximum, transform);
}

// Borrows the height row for the radius and hides the three angle rows. ApplyRadius() reads the
// typed value back from that same row.
void CEdEntityPropertyWidget::ShowRadius(float radius) {
    m_pFrameValueHeight->show();
    m_pLabelHeight->setText(Tr("Radius"));
    for (QWidget* frame : {m_pFrameValueAngleX, m_pFrameValueAngleY, m_pFrameValueAngleZ}) frame->hide();
    m_pHeight->setText(ZonesNumber(radius));
}

// The height row carries the x extent and the angle X row the z extent, although its label says
// "Size Y". ApplyZoneSize() relies on this pairing, so both methods must change together.
void CEdEntityPropertyWidget::ShowZoneSize(const CGdEntityZone& zone) {
    m_pFrameValueHeight->show();
    m_pLabelHeight->setText(Tr("Size X"));
    m_pLabelAngleX->setText(Tr("Size Y"));
    m_pAngleX->setEnabled(true);
    m_pFrameValueAngleY->hide();
    m_pFrameValueAngleZ->hide();
    if (zone.GetShapeKind() == CGdEntityZone::SHAPE_RADIUS) {
        m_pFrameValueAngleX->hide();
        m_pLabelHeight->setText(Tr("Radius"));
        m_pHeight->setText(ZonesNumber(zone.GetRadius()));
        return;
    }
    const CGeoAABox& box = zone.GetLocalBox();
    m_pFrameValueAngleX->show();
    m_pHeight->setText(ZonesNumber(box.max.x - box.min.x));
    m_pAngleX->setText(ZonesNumber(box.max.z - box.min.z));
}

// Returns true only when a new radius was really set, which callers use to decide on Reselect().
// An unchanged or refused value rewrites the field from the stored radius, so the page doesn't
// keep a number the zone lacks.
bool CEdEntityPropertyWidget::ApplyRadius(float radius, const std::function<void(float)>& set) {
    const float typed = m_pHeight->text().toFloat();
    if (typed != radius && IsRadiusInsideWorld(typed, m_ShownEntity->GetTransform())) {
        // The undo step comes before the setter, while the entity still holds its old value; the
        // other apply methods keep the same order.
        CommitUndo();
        set(typed);
        return true;
    }
    m_pHeight->setText(ZonesNumber(radius));
    return false;
}

bool CEdEntityPropertyWidget::ApplyZoneSize(CGdEntityZone& zone) {
    if (zone.GetShapeKind() == CGdEntityZone::SHAPE_RADIUS)
        return ApplyRadius(zone.GetRadius(), [&zone](float r) { zone.SetRadius(r); });
    // The box is a reference into the zone, so both extents are computed here, before SetBox() can
    // replace it.
    const CGeoAABox& box = zone.GetLocalBox();
    const float sizeX = box.max.x - box.min.x;
    const float sizeY = box.max.z - box.min.z;
    const float sx = m_pHeight->text().toFloat();
    const float sy = m_pAngleX->text().toFloat();
    if (sx == sizeX && sy == sizeY) return false;
    // The new box is centred on the zone's origin with a fixed height from 0.001 to 5: typed sizes
    // 10 and 4 give x from -5 to 5 and z from -2 to 2. An earlier off-centre box or other height
    // is not carried over.
    const CMatVector3 minimum(-sx * 0.5f, 0.001f, -sy * 0.5f);
    const CMatVector3 maximum(sx * 0.5f, 5.0f, sy * 0.5f);
    if (IsBoxInsideWorld(minimum, maximum, zone.GetTransform())) {
        CommitUndo();
        zone.SetBox(minimum, maximum);
        return true;
    }
    // A refused size restores both fields, even if only one of them was edited, because the two
    // are tested as one box.
    m_pHeight->setText(ZonesNumber(sizeX));
    m_pAngleX->setText(ZonesNumber(sizeY));
    return false;
}

// --- times ---

float CEdEntityPropertyWidget::ConvertToTime(const QString& text) {
    return SEdDaytime(text).Fraction();
}

QString CEdEntityPropertyWidget::ConvertFromTime(float fraction) {
    // The negated range test also catches NaN. After the assertion the value is clamped and the
    // method goes on: 1.2 becomes 1, while -0.1 and NaN become 0.
    if (!(fraction >= 0.0f && fraction <= 1.0f)) {
        AssertFailedMsg(".\\EdEntityPropertyWidget.cpp", 0, "CEdEntityPropertyWidget::ConvertFromTime",
                        "CEdEntityPropertyWidget::ConvertFromTime(): got out of range fTime");
        fraction = fraction > 1.0f ? 1.0f : (fraction >= 0.0f ? fraction : 0.0f);
    }
    // Rounded to the nearest hundredth of an hour: truncating shows a stored float one hundredth low, and the
    // next write-back would store that.
    const long n = std::lround(static_cast<double>(fraction) * 2400.0);
    return QStringLiteral("%1:%2").arg(n / 100, 2, 10, QLatin1Char('0')).arg(n % 100, 2, 10, QLatin1Char('0'));
}

void CEdEntityPropertyWidget::ShowTimes(float start, float end) {
    m_pTimeStart->setText(ConvertFromTime(start));
    m_pTimeEnd->setText(ConvertFromTime(end));
}

// Gives the time that a refused entry falls back to. An entity that is neither an atmosphere nor a
// music zone, or no entity at all, yields the full day from 0 to 1.
float CEdEntityPropertyWidget::StoredTime(bool start) const {
    if (const auto* atmo = dynamic_cast<const CGdEntityAtmoZone*>(m_ShownEntity))
        return start ? atmo->GetDaytimeStart() : atmo->GetDaytimeEnd();
    if (const auto* music = dynamic_cast<const CGdEntityMusicZone*>(m_ShownEntity))
        return start ? music->GetTimeStart() : music->GetTimeEnd();
    return start ? 0.0f : 1.0f;
}

// Checks the range of the edited field alone, but the order of both. Start must lie strictly
// before end, so equal times are refused, and so is a span across midnight such as 20:00 to 06:00.
bool CEdEntityPropertyWidget::CheckTimes(bool start) {
    const SEdDaytime from(m_pTimeStart->text());
    const SEdDaytime till(m_pTimeEnd->text());
    QLineEdit* field = start ? m_pTimeStart : m_pTimeEnd;
    const SEdDaytime& tested = start ? from : till;
    const char* refusal = nullptr;
    if (!tested.InRange())
        refusal = "The values you input are out of range.";
    else if (from.Value() >= till.Value())
        refusal = start ? "You set the start time after the end time." : "You set the end time before the start time.";
    if (!refusal) return true;
    // Just the edited field goes back to the stored time; the other one keeps its text.
    field->setText(ConvertFromTime(StoredTime(start)));
    CEdPrompt::Information(nullptr, Tr("Error"), Tr(refusal));
    return false;
}

void CEdEntityPropertyWidget::OnTimeSetStart() {
    // Texts that the page writes while it is filling or applying must not start another apply. The
    // entity is needed as well, since a refused time is read back from it.
    if (m_Filling || m_Applying || !m_ShownEntity) return;
    if (CheckTimes(true)) ApplyChanges();
}

void CEdEntityPropertyWidget::OnTimeSetEnd() {
    if (m_Filling || m_Applying || !m_ShownEntity) return;
    if (CheckTimes(false)) ApplyChanges();
}

// --- sound files ---

void CEdEntityPropertyWidget::SelectSoundFile(QLineEdit* field) {
    const QString path = EdChooseSoundFile(this, m_SoundFolder);
    // Keeps what follows the first "redist/", whose length is the 7 below:
    // "C:/game/redist/sound/a.ogg" becomes "sound/a.ogg". A path without that folder, an empty one
    // included, leaves the field as it was.
    const qsizetype redist = path.indexOf(QLatin1String("redist/"));
    if (redist >= 0) field->setText(path.mid(redist + 7));
}

// Each button applies the page itself, because QLineEdit::setText() emits neither editingFinished
// nor textEdited. The apply also runs when no usable file was chosen; sound names equal to the
// stored ones are then not written.
void CEdEntityPropertyWidget::OnSelectMusicOpener() { SelectSoundFile(m_pMusicOpener); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicLoop() { SelectSoundFile(m_pMusicLoop); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicOpenerAlt() { SelectSoundFile(m_pMusicOpenerAlt); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicLoopAlt() { SelectSoundFile(m_pMusicLoopAlt); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicOpenerB() { SelectSoundFile(m_pMusicOpenerB); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicLoopB() { SelectSoundFile(m_pMusicLoopB); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicOpenerAltB() { SelectSoundFile(m_pMusicOpenerAltB); ApplyChanges(); }
void CEdEntityPropertyWidget::OnSelectMusicLoopAltB() { SelectSoundFile(m_pMusicLoopAltB); ApplyChanges(); }

// --- categories ---

void CEdEntityPropertyWidget::FillDefenseLists() {
    m_pLabelPlayerKit->setText(Tr("Owner"));
    m_pLabelTeam->setText(Tr("Priority"));
    // The blank first entry stands for no owner, and ShowDefenseZone() falls back to it at index
    // 0. Entries are appended without clearing, so a second call on filled lists would double
    // them.
    m_pPlayerKit->addItem(QString());
    CEdSessionData* session = IEdToolView::Get().GetSessionData();
    CLogTypeBase* logType = IEdToolView::Get().GetLogType();
    // Without a session or log type the owner list holds just the blank entry, while the
    // priorities below are still filled.
    if (session && logType) {
        const CEdTsTeamSetupAccess& access = *session->GetTeamSetupAccess();
        CEdTsTeamSetupAccess::NameList setups;
        access.TeamSetupGetNames(logType, setups);
        for (const std::string& setup : setups) {
            CEdTsTeamSetupAccess::NameList teams;
            access.TeamGetNames(logType, setup, teams);
            for (const std::string& team : teams) {
                CEdTsTeamSetupAccess::NameList players;
                access.PlayerGetNames(logType, setup, team, players);
                for (const std::string& name : players) {
                    CLogTeamPlayer player;
                    if (!access.PlayerGet(logType, setup, team, name, player)) continue;
                    // Names are gathered from all setups and teams without merging, so a player
                    // present in two setups is listed twice.
                    if (player.playerType == 2 || player.playerType == 3) m_pPlayerKit->addItem(FromGameText(name));
                }
            }
        }
    }
    // The order matters: the stored priority is the index plus 1, so Low is 1, Default 2 and High
    // 3. Inserting an entry would change the meaning of saved zones.
    m_pTeam->addItems({Tr("Low"), Tr("Default"), Tr("High")});
    m_pTeam->setCurrentIndex(1);
}

void CEdEntityPropertyWidget::ShowNoBuildZone(CGdEntityAreaNoBuild& zone) {
    ShowRadius(zone.GetRadius());
}

void CEdEntityPropertyWidget::ApplyNoBuildZone(CGdEntityAreaNoBuild& zone) {
    // Comes before the size, because the size check uses the entity's transform and so tests the
    // zone where it stands after this call.
    ApplyPosition();
    if (ApplyRadius(zone.GetRadius(), [&zone](float r) { zone.SetRadius(r); })) Reselect(m_ShownRef);
}

void CEdEntityPropertyWidget::ShowScriptZone(CGdEntityScriptZone& zone) {
    ShowZoneSize(zone);
}

void CEdEntityPropertyWidget::ApplyScriptZone(CGdEntityScriptZone& zone) {
    ApplyPosition();
    if (ApplyZoneSize(zone)) Reselect(m_ShownRef);
}

void CEdEntityPropertyWidget::ShowDefenseZone(CGdEntityAreaDefense& area) {
    ShowRadius(area.GetRadius());
    for (QWidget* frame : {m_pFrameValuePlayerKit, m_pFrameValueTeam, m_pFrameValueBuildTower,
                           m_pFrameValueTroupSize})
        frame->show();
    m_pDefenseTroupSize->setText(QString::number(area.Troupsize));
    m_pDefenseBuildTower->setChecked(area.Tower != 0);
    // Start from the blank entry, so that an owner missing from the list doesn't leave the
    // previous zone's owner showing.
    m_pPlayerKit->setCurrentIndex(0);
    const QString owner = FromGameText(area.GetName());
    for (int i = 0; i < m_pPlayerKit->count(); ++i)
        if (m_pPlayerKit->itemText(i) == owner) m_pPlayerKit->setCurrentIndex(i);
    m_pTeam->setCurrentIndex(area.GetPriority() - 1);
}

// Compares each field with the stored value and commits an undo step just for those that differ,
// so one apply can commit several. Reselect() waits until the end, when all fields have been read
// as typed.
void CEdEntityPropertyWidget::ApplyDefenseZone(CGdEntityAreaDefense& area) {
    ApplyPosition();
    const bool resized = ApplyRadius(area.GetRadius(), [&area](float r) { area.SetRadius(r); });
    const std::string owner = ToGameText(m_pPlayerKit->currentText());
    if (owner != area.GetName()) {
        CommitUndo();
        area.SetName(owner);
    }
    // Reverses the "- 1" of ShowDefenseZone(). A stored priority of 0 shows as index -1, no
    // selection, and comes back here as 0 unchanged.
    const int32_t priority = m_pTeam->currentIndex() + 1;
    if (priority != area.GetPriority()) {
        CommitUndo();
        area.SetPriority(priority);
    }
    const auto troupsize = static_cast<uint32_t>(m_pDefenseTroupSize->text().toInt());
    if (troupsize != area.Troupsize) {
        CommitUndo();
        area.Troupsize = troupsize;
    }
    const int32_t tower = m_pDefenseBuildTower->isChecked() ? 1 : 0;
    if (tower != area.Tower) {
        CommitUndo();
        area.Tower = tower;
    }
    if (resized) Reselect(m_ShownRef);
}

void CEdEntityPropertyWidget::ShowAtmoZone(CGdEntityAtmoZone& zone) {
    // Atmosphere zones share the tab of the music zones. It is looked up by its page widget, so
    // reordering the tabs does no harm.
    const int tab = m_pTab->indexOf(m_pTabMusicZone);
    m_pTab->setTabEnabled(tab, true);
    m_pTab->setTabText(tab, Tr("AtmoZone"));
    ShowZoneSize(zone);
    // The opener and loop rows of the first music set serve as day and night sound here;
    // ApplyAtmoZone() reads them back under the same meaning.
    m_pLabelOpener->setText(Tr("Atmo Day"));
    m_pLabelMusicLoop->setText(Tr("Atmo Night"));
    m_pMusicOpener->setText(FromGameText(zone.GetDaySound()));
    m_pMusicLoop->setText(FromGameText(zone.GetNightSound()));
    ShowTimes(zone.GetDaytimeStart(), zone.GetDaytimeEnd());
    for (QWidget* frame : {m_pFrameValueOpenerAlt, m_pFrameValueMusicLoopAlt, m_pFrameValueOpenerB,
                           m_pFrameValueOpenerAltB, m_pFrameValueMusicLoopAltB, m_pFrameValueMusicLoopB,
                           m_pFrameValueMusicProbability})
        frame->hide();
    m_SoundFolder = QStringLiteral("sound/");
}

void CEdEntityPropertyWidget::ApplyAtmoZone(CGdEntityAtmoZone& zone) {
    ApplyPosition();
    const bool resized = ApplyZoneSize(zone);
    const std::string day = ToGameText(m_pMusicOpener->text());
    const std::string night = ToGameText(m_pMusicLoop->text());
    // Both names go through one setter, so a change to either writes the pair in a single undo
    // step.
    if (day != zone.GetDaySound() || night != zone.GetNightSound()) {
        CommitUndo();
        zone.SetSoundNames(day, night);
    }
    const float start = ConvertToTime(m_pTimeStart->text());
    const float end = ConvertToTime(m_pTimeEnd->text());
    if (start != zone.GetDaytimeStart() || end != zone.GetDaytimeEnd()) {
        CommitUndo();
        zone.SetDaytime(start, end);
    }
    if (resized) Reselect(m_ShownRef);
}

void CEdEntityPropertyWidget::ShowMusicZone(CGdEntityMusicZone& zone) {
    m_pTab->setTabEnabled(m_pTab->indexOf(m_pTabMusicZone), true);
    ShowZoneSize(zone);
    ShowTimes(zone.GetTimeStart(), zone.GetTimeEnd());
    m_pMusicProbability->setValue(static_cast<int>(zone.GetProbability() * 100.0f));
    m_pMusicProbabilityText->setText(QString::number(m_pMusicProbability->value()) + QStringLiteral(" %"));
    // Set 0 belongs to the plain rows and set 1 to the rows ending in B; ApplyMusicZone() builds
    // its array in the same order.
    const CGdEntityMusicZone::SMusicSet& one = zone.GetMusicSet(0);
    const CGdEntityMusicZone::SMusicSet& two = zone.GetMusicSet(1);
    m_pMusicOpener->setText(FromGameText(one.Opener));
    m_pMusicOpenerAlt->setText(FromGameText(one.AltOpener));
    m_pMusicLoop->setText(FromGameText(one.Loop));
    m_pMusicLoopAlt->setText(FromGameText(one.AltLoop));
    m_pMusicOpenerB->setText(FromGameText(two.Opener));
    m_pMusicOpenerAltB->setText(FromGameText(two.AltOpener));
    m_pMusicLoopB->setText(FromGameText(two.Loop));
    m_pMusicLoopAltB->setText(FromGameText(two.AltLoop));
    m_SoundFolder = QStringLiteral("sound/00_music/");
}

void CEdEntityPropertyWidget::ApplyMusicZone(CGdEntityMusicZone& zone) {
    ApplyPosition();
    const bool resized = ApplyZoneSize(zone);
    // The struct is filled by position: opener, alternative opener, loop, alternative loop. All
    // four are strings, so swapped arguments would compile and silently exchange tracks.
    const auto typedSet = [](QLineEdit* opener, QLineEdit* alt, QLineEdit* loop, QLineEdit* altLoop) {
        return CGdEntityMusicZone::SMusicSet{ToGameText(opener->text()), ToGameText(alt->text()),
                                             ToGameText(loop->text()), ToGameText(altLoop->text())};
    };
    const CGdEntityMusicZone::SMusicSet sets[2] = {
        typedSet(m_pMusicOpener, m_pMusicOpenerAlt, m_pMusicLoop, m_pMusicLoopAlt),
        typedSet(m_pMusicOpenerB, m_pMusicOpenerAltB, m_pMusicLoopB, m_pMusicLoopAltB)};
    for (uint32_t i = 0; i < 2; ++i) {
        if (sets[i] == zone.GetMusicSet(i)) continue;
        CommitUndo();
        zone.SetMusicSet(i, sets[i]);
    }
    const float start = ConvertToTime(m_pTimeStart->text());
    const float end = ConvertToTime(m_pTimeEnd->text());
    if (start != zone.GetTimeStart() || end != zone.GetTimeEnd()) {
        CommitUndo();
        zone.SetTime(start, end);
    }
    // The slider holds whole percent, so 35 is stored as about 0.35.
    const float probability = static_cast<float>(m_pMusicProbability->value()) * 0.01f;
    if (probability != zone.GetProbability()) {
        CommitUndo();
        zone.SetProbability(probability);
        m_pMusicProbabilityText->setText(QString::number(m_pMusicProbability->value()) + QStringLiteral(" %"));
    }
    if (resized) Reselect(m_ShownRef);
}
