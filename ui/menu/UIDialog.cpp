/*
 * Hosts one IUI screen at a time and runs it through a fade, the Escape and F10 keys, a pause
 * screen and the music. ScreenKindOf resolves a screen's class index and matches it against six
 * fixed class ids; most decisions here branch on that kind. When the pause screen opens, the
 * current screen goes onto m_Stack, and ClosePauseScreen acts on the pause screen's result before
 * bringing that screen back. ProcessMessages runs the screen, then music stage 1, then the keys,
 * then the fade; stage 2 runs from PostProcess. CUIMainDialog and CUIBaseDialog replace the music
 * stages with their own.
 */
#include "ui/menu/UIDialog.h"

#include "foundation/ClassFactory.h"
#include "foundation/ErrorLog.h"
#include "foundation/GuidKey.h"
#include "foundation/Input.h"
#include "graphics/GraphicInterface.h"
#include "sound/MusicManager.h"
#include "foundation/Name32.h"
#include "foundation/Settings.h"
#include "world/Trade.h"
#include "sound/SoundMusic.h"
#include "ui/UI.h"
#include "world/MMEngine.h"
#include "world/Mech.h"
#include "world/World.h"

#include <algorithm>
#include <cstring>

IDialogHost* g_pDialogHost = nullptr;

namespace
{
constexpr float kShowTime = 0.4f; // the fade-out starts here
// In music situations 1 and 2, music with at least this many seconds left is paused and resumed
// later; with 5 s left it is stopped instead.
constexpr float kMusicLeftToPause = 7.0f;

// Builds the key for a class id string and resolves it to the class index the factory uses, or a
// negative index.
int ClassIndexOf(const char* id)
{
    CGuidKey key;
    MakeGuidKey(&key, id);
    return ResolveClassIndex(key);
}

IMusicManager* Music()
{
    return g_pDialogHost ? g_pDialogHost->GetMusicManager() : nullptr;
}
} // namespace

// A null screen, or one whose class does not resolve to a non-negative index, is kOther. Otherwise
// each listed id is resolved and compared in turn, and the first match wins.
EScreenKind ScreenKindOf(IUI* screen)
{
    if (!screen) return EScreenKind::kOther;
    CGuidKey key = screen->GetGUID();
    const int index = ResolveClassIndex(key);
    if (index < 0) return EScreenKind::kOther;
    static constexpr std::pair<const char*, EScreenKind> kKinds[] = {
        {"IGUID_CMainUI", EScreenKind::kMain},         {"IGUID_CEscUI", EScreenKind::kEsc},
        {"IGUID_CBoxUI", EScreenKind::kBox},           {"IGUID_CBuildingUI", EScreenKind::kBuilding},
        {"IGUID_CTunnelUI", EScreenKind::kTunnel},     {"IGUID_CGliderUI", EScreenKind::kGlider},
    };
    for (const auto& [id, kind] : kKinds)
        if (ClassIndexOf(id) == index) return kind;
    return EScreenKind::kOther;
}

// The player's own organisation wins over any relation. Both thresholds are strict: a relation of
// 0.5 gives ours, -0.4 gives enemy, and exactly 1/3 gives neutral.
SBaseMusic ChooseBaseMusic(bool playersOwn, bool ownerKnown, float relation)
{
    const SBaseMusic neutral{"MUS_INT_BASE_NEUTRAL", "MUS_FX_INT_BASE_NEUTRAL"};
    const SBaseMusic ours{"MUS_INT_BASE_OUR", "MUS_FX_INT_BASE_OUR"};
    const SBaseMusic enemy{"MUS_INT_BASE_ENEMY", "MUS_FX_INT_BASE_ENEMY"};
    if (playersOwn) return ours;
    if (!ownerKnown) return neutral;
    if (relation < -1.0f / 3.0f) return enemy;
    if (relation > 1.0f / 3.0f) return ours;
    return neutral;
}

CUIDialog::CUIDialog() = default;

// Frees only the first m_nStack stack slots. The graphic interface is shut down with Done before
// it is deleted.
CUIDialog::~CUIDialog()
{
    delete m_pScreen;
    for (int i = 0; i < m_nStack; ++i)
        delete m_Stack[i];
    if (m_pDialogGraphic)
    {
        m_pDialogGraphic->Done();
        delete m_pDialogGraphic;
    }
    RemoveAllControls();
}

// The graphic interface is made on the first call and kept for later ones. When the screen class
// cannot be made, the previous screen stays, but the world-behind flag has already been changed.
bool CUIDialog::SetUI(int classIndex, bool worldBehind)
{
    m_bWorldBehind = worldBehind ? 1 : 0;
    if (!m_pDialogGraphic)
    {
        m_pDialogGraphic = CreateClassInstanceAs<IGraphicInterface>(int(g_iIGraphicInterface));
        if (m_pDialogGraphic) m_pDialogGraphic->Init(nullptr);
    }
    IUI* screen = CreateClassInstanceAs<IUI>(classIndex);
    if (!screen)
    {
        g_ErrorLog.LogError("CUIDialog::SetUI: no screen of class %d", classIndex);
        return false;
    }
    SetScreen(screen, worldBehind);
    return true;
}

// Records the size the screen was laid out for, so that PreProcess can tell a later size change.
void CUIDialog::SetScreen(IUI* screen, bool worldBehind)
{
    m_bWorldBehind = worldBehind ? 1 : 0;
    delete m_pScreen;
    m_pScreen = screen;
    if (screen) screen->Init(m_pDialogGraphic, g_pInput);
    if (m_pDialogGraphic) m_LaidOutSize = m_pDialogGraphic->GetScreenSize();
    const EScreenKind kind = ScreenKindOf(screen);
    m_bMainOrPause = kind == EScreenKind::kMain || kind == EScreenKind::kEsc;
}

bool CUIDialog::PushScreen(IUI* screen)
{
    if (m_nStack >= kStackDepth) return false;
    m_Stack[m_nStack++] = screen;
    return true;
}

void CUIDialog::SetParam(void* param)
{
    if (m_pScreen) m_pScreen->SetParam(param);
}

// The pause screen is created before the room check and deleted again if there is no room. Music
// is paused only over building and glider screens, and ClosePauseScreen resumes it for the same
// kinds.
void CUIDialog::OpenPauseScreen()
{
    const EScreenKind kind = ScreenKindOf(m_pScreen);
    IUI* pause = CreateClassInstanceAs<IUI>(ClassIndexOf("IGUID_CEscUI"));
    // With no pause screen, or no room under it, the screen stays as it is.
    if (!pause || m_nStack >= kStackDepth)
    {
        delete pause;
        return;
    }
    if ((kind == EScreenKind::kBuilding || kind == EScreenKind::kGlider) && Music()) Music()->Pause(true, 0.5f);
    PushScreen(m_pScreen);
    if (kind == EScreenKind::kBuilding && g_pDialogHost) g_pDialogHost->SetOpenedFromBuilding(pause);
    pause->Init(m_pDialogGraphic, g_pInput);
    m_pScreen = pause;
    m_bMainOrPause = 1;
}

// Needs at least one screen on the stack. The results 1001 and 1006 are passed on to the screen
// underneath, and the dialog is marked done. 1003 first loads the chosen save. 1007 saves and
// leaves the screen underneath running. Any other result just returns to that screen.
void CUIDialog::ClosePauseScreen()
{
    IUI* ended = m_pScreen;
    IUI* under = m_Stack[m_nStack - 1];
    if (ScreenKindOf(ended) == EScreenKind::kEsc)
    {
        const int result = ended->GetResult();
        std::string caption, file;
        switch (result)
        {
        case 1001:
        case 1006:
            under->EndModal(result);
            m_bDone = 1;
            break;
        case 1003:
            if (g_pDialogHost && g_pDialogHost->GetChosenSave(ended, &caption, &file))
                g_pDialogHost->LoadGame(file.c_str());
            under->EndModal(1003);
            m_bDone = 1;
            break;
        case 1007:
            if (g_pDialogHost && g_pDialogHost->GetChosenSave(ended, &caption, &file))
            {
                const EScreenKind kind = ScreenKindOf(under);
                const bool inBuilding = kind == EScreenKind::kBuilding || kind == EScreenKind::kTunnel;
                // The building name is passed only when a building or tunnel screen lies under the
                // pause screen.
                g_pDialogHost->SaveGame(file.c_str(), caption.c_str(), inBuilding,
                                        inBuilding ? GetBuildingName() : "");
            }
            break;
        default:
            break;
        }
        m_bMainOrPause = 0;
    }
    // Whatever its kind, the ended screen is deleted and the one under it becomes current again,
    // with its stack slot cleared.
    delete ended;
    m_pScreen = under;
    m_Stack[--m_nStack] = nullptr;
    const EScreenKind kind = ScreenKindOf(m_pScreen);
    if ((kind == EScreenKind::kBuilding || kind == EScreenKind::kGlider) && Music()) Music()->Pause(false, 0.5f);
}

// The screen gets no messages once closing starts, but the fade keeps stepping until it ends.
void CUIDialog::ProcessMessages()
{
    if (m_pScreen && !m_bClosing) m_pScreen->ProcessMessages();
    CBaseMenu::ProcessMessages();
    ProcessMusic(1);
    const bool f10 = m_pInput && m_pInput->IsPressed(kKeyF10);
    const bool escape = m_pInput && m_pInput->IsPressed(kKeyEscape);
    // The checks run in order: the main menu keeps the keys; a busy pause screen ignores them; the
    // pause screen and boxes end with 1000; a busy screen ignores them; F10 opens the pause
    // screen; and Escape ends the screen with 1000.
    if ((f10 || escape) && m_pScreen)
    {
        if (g_pDialogHost) g_pDialogHost->FreezeBackground();
        const EScreenKind kind = ScreenKindOf(m_pScreen);
        // The main menu acts on the keys itself.
        if (kind == EScreenKind::kMain) return;
        // The pause screen ends with the key, a box open on it or not (the
        // box goes with it, unanswered). Only while the key list waits for
        // a key does the pause screen stay: Escape then cancels the capture,
        // the binding left as it was.
        if (kind == EScreenKind::kEsc && g_pDialogHost && g_pDialogHost->IsScreenBusy(m_pScreen))
            ;
        else if (kind == EScreenKind::kEsc || kind == EScreenKind::kBox)
            m_pScreen->EndModal(1000);
        else if (g_pDialogHost && g_pDialogHost->IsScreenBusy(m_pScreen))
            ;
        else if (f10)
            OpenPauseScreen();
        else
            m_pScreen->EndModal(1000);
    }
    // Runs before the closing test, so a screen brought back from under the pause screen is tested
    // for being done in the same pass.
    if (m_pScreen && m_pScreen->IsDone() && m_nStack > 0) ClosePauseScreen();
    if (m_pScreen && m_pScreen->IsDone() && !m_bClosing)
    {
        // The result is taken only once, because m_bClosing keeps this block from running again.
        m_nResult = m_pScreen->GetResult();
        m_bClosing = 1;
        m_fFadeTime = kShowTime;
    }
    // The fade time rises while the screen is open and falls while it is closing.
    m_fFadeTime += m_bClosing ? -FadeStep() : FadeStep();
    // At 0.1 s a pass, the time reaches about zero after four steps, and the dialog ends once it
    // drops below zero.
    if (m_bClosing && m_fFadeTime < 0.0f) m_bDone = 1;
}

// Without a menu host the clock is negative, so the first FadeStep falls back on the frame time.
void CUIDialog::ResetTimer()
{
    m_fFadeTime = 0.0f;
    m_fFadeClock = g_pMenuHost ? g_pMenuHost->GetElapsedTime() : -1.0f;
}

float CUIDialog::FadeStep()
{
    // The fade's times are seconds. The frame time is the mean of the last
    // ten frames, and a menu starts with the frame timer reset as if they
    // had lasted 1/40 s each: at a few frames a second it told a tenth of
    // the time that passed, and the 0.25 s before the screen shows took
    // seconds of a dark screen. The host's clock tells the time itself.
    if (!g_pMenuHost) return m_fFrameTime;
    const float now = g_pMenuHost->GetElapsedTime();
    // Each step is clamped to between 0 and 1 s. A 3 s stall counts as 1 s, and a clock that went
    // backwards counts as 0.
    const float step = m_fFadeClock < 0.0f ? m_fFrameTime : std::clamp(now - m_fFadeClock, 0.0f, 1.0f);
    m_fFadeClock = now;
    return step;
}

// Stage 0 pauses the music (for resuming later) or stops it, and over a glider screen it loops the
// hold music. Stage 2 undoes both. Stage 1 does nothing here.
void CUIDialog::ProcessMusic(int stage)
{
    XTRACE("CUIDialog::ProcessMusic");
    IMusicManager* music = Music();
    if (!music) return;
    const EScreenKind kind = ScreenKindOf(m_pScreen);
    if (stage == 0)
    {
        float fade = 2.0f;
        if (kind == EScreenKind::kEsc)
        {
            m_bResumeMusic = 1;
            fade = 0.5f;
        }
        else
        {
            // g_pDialogHost is non-null here, because Music() returned a manager only through it.
            const int situation = g_pDialogHost->GetMusicSituation();
            m_bResumeMusic =
                situation == 1 || situation == 2 ? g_pDialogHost->GetMusicTimeLeft() >= kMusicLeftToPause : 1;
        }
        if (m_bResumeMusic)
            music->Pause(true, fade);
        else
            music->StopMusic(fade);
        if (kind == EScreenKind::kGlider) music->PlayMusic(music->FindName("MUS_INT_HOLD"), 2.0f, true, 0.0f);
    }
    else if (stage == 2)
    {
        if (kind == EScreenKind::kGlider) music->StopMusic(0.5f);
        if (m_bResumeMusic) music->Pause(false, 2.0f);
    }
}

// m_LaidOutSize.x is positive only after SetScreen ran with a graphic interface. Until then no
// size comparison is made.
void CUIDialog::PreProcess()
{
    XTRACE("CUIDialog::PreProcess");
    if (m_pDialogGraphic) m_pDialogGraphic->CreateObjects();
    // The screens were made for the size before the reset; the pause
    // screen's options tell only the pause screen, and a building menu
    // under it would stay at the old size when the pause screen closes.
    if (m_pDialogGraphic && m_LaidOutSize.x > 0)
    {
        const plat::Point size = m_pDialogGraphic->GetScreenSize();
        if (size.x != m_LaidOutSize.x || size.y != m_LaidOutSize.y)
        {
            m_LaidOutSize = size;
            for (int i = 0; i < m_nStack; ++i)
                if (m_Stack[i]) m_Stack[i]->Hook2();
            if (m_pScreen) m_pScreen->Hook2();
        }
    }
    CBaseMenu::PreProcess();
}

// The base always gets stage 1, whatever stage was passed in.
void CUIDialog::PostProcess(int)
{
    XTRACE("CUIDialog::PostProcess");
    if (m_pDialogGraphic) m_pDialogGraphic->ReleaseObjects();
    ProcessMusic(2);
    CBaseMenu::PostProcess(1);
}

// Replaces the dialog's pause-and-resume handling: stage 0 stops what plays and loops the menu
// music with a 10 s fade, and stage 2 only stops it.
void CUIMainDialog::ProcessMusic(int stage)
{
    XTRACE("CUIMainDialog::ProcessMusic");
    IMusicManager* music = Music();
    if (!music) return;
    if (stage == 0)
    {
        music->StopMusic(0.5f);
        music->PlayMusic(music->FindName("MUS_INT_MENU"), 10.0f, true, 0.0f);
    }
    else if (stage == 2)
    {
        music->StopMusic(0.5f);
    }
}

// The screen gets the parameter as it is. The dialog then reads it as a building name, and a null
// parameter keeps the previous name.
void CUIBaseDialog::SetParam(void* param)
{
    CUIDialog::SetParam(param);
    if (param)
    {
        CopyName(m_szBuildingName, static_cast<const char*>(param));
    }
}

// With no world or no such building, both flags stay false and the neutral pair is chosen. A
// relation is read only when both organisations are found. Without a music manager, both ids
// become -1.
void CUIBaseDialog::ChoiceMusic()
{
    XTRACE("CUIBaseDialog::ChoiceMusic");
    bool playersOwn = false, ownerKnown = false;
    float relation = 0.0f;
    SBuildingRecord* building = g_pWorld ? g_pWorld->FindBuilding(m_szBuildingName) : nullptr;
    if (building)
    {
        char owner[33] = {};
        CopyName(owner, building->owner);
        const CMech* player = g_pWorld->GetPlayerMech();
        if (player && SameName(owner, player->m_szOrg))
        {
            playersOwn = true;
        }
        else if (IOrgManager* orgs = g_MMEngine.m_pOrgManager)
        {
            const std::int32_t other = orgs->FindByName(owner);
            const std::int32_t own = player ? orgs->FindByName(player->m_szOrg) : -1;
            if (other >= 0 && own >= 0)
            {
                ownerKnown = true;
                relation = orgs->GetRelation(own, other, false);
            }
        }
    }
    const SBaseMusic pair = ChooseBaseMusic(playersOwn, ownerKnown, relation);
    IMusicManager* music = Music();
    m_nBaseMusic = music ? music->FindName(pair.music) : -1;
    m_nEffectMusic = music ? music->FindName(pair.effect) : -1;
}

// Acts only while a building or tunnel screen is current, so stage 1 does nothing while the pause
// screen is shown. host is non-null whenever Music() returned a manager.
void CUIBaseDialog::ProcessMusic(int stage)
{
    XTRACE("CUIBaseDialog::ProcessMusic");
    const EScreenKind kind = ScreenKindOf(m_pScreen);
    if (kind != EScreenKind::kBuilding && kind != EScreenKind::kTunnel) return;
    IMusicManager* music = Music();
    if (!music) return;
    IDialogHost* host = g_pDialogHost;
    if (stage == 0)
    {
        ChoiceMusic();
        m_bSilence = 0;
        music->StopMusic(0.5f);
        // Not looped: when the piece ends, stage 1 sees the music idle and starts a 90 s silence,
        // after which a new pair is chosen and faded in over 3 s.
        music->PlayMusic(m_nBaseMusic, 10.0f, false, 10.0f);
        host->SetMusicSituation(3);
        // With the sound volume at zero, the effect piece is not started.
        if (g_Settings.SoundVolume != 0.0f)
            if (IMusic* effect = host->GetMusicObject(m_nEffectMusic))
            {
                effect->SetVolume(g_Settings.SoundVolume);
                effect->Play(true, 0);
            }
    }
    else if (stage == 1)
    {
        if (m_bSilence)
        {
            // The silence is over: a new choice (the relation may have
            // changed), faded in.
            if (!host->IsSilence())
            {
                ChoiceMusic();
                music->PlayMusic(m_nBaseMusic, 3.0f, false, 10.0f);
                m_bSilence = 0;
            }
        }
        else if (!host->IsMusicBusy())
        {
            host->SetSilence(kSilence);
            m_bSilence = 1;
        }
    }
    else if (stage == 2)
    {
        // All three effect pieces are stopped, because a new choice in stage 1 can change
        // m_nEffectMusic away from the one that is actually playing.
        for (const char* name : {"MUS_FX_INT_BASE_ENEMY", "MUS_FX_INT_BASE_OUR", "MUS_FX_INT_BASE_NEUTRAL"})
        {
            IMusic* effect = host->GetMusicObject(music->FindName(name));
            if (effect && effect->IsMusicPlayed()) effect->Stop();
        }
        if (m_bSilence)
            host->SetSilence(0.0f);
        else
            music->StopMusic(0.5f);
    }
}
