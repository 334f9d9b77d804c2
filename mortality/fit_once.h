// One fit per build from death probabilities. That build runs the bootstrap,
// which rebuilds the curve (BuildFromSF) from moved nodes, row after row and
// sweep after sweep. For a method whose BuildFromSF is an expensive fit (a
// law, a smoother) only the first rebuild of one build fits; the later ones
// keep that fit, whose curve no longer moves with the nodes, so the
// bootstrap settles within a sweep or two and the build costs one fit.
#pragma once

// A member of such a method:
//
//   bool DoBuildFromDP(...) override {
//       return m_FitOnce.During([&] { return BootstrapFromDP(data, openLifeExp, err); });
//   }
//   bool BuildFromSF(...) override {
//       if (m_FitOnce.Fitted()) return <the curve of the fit made>;
//       ... fit ...; on success m_FitOnce.MarkFitted();
//   }
class FitOnce {
public:
    // Runs build with the rule in force; outside it every BuildFromSF fits.
    template <class Build>
    bool During(Build&& build) {
        struct Scope {
            FitOnce& once;
            explicit Scope(FitOnce& o) : once(o) { once.m_Active = true; once.m_Fitted = false; }
            ~Scope() { once.m_Active = once.m_Fitted = false; }
        } scope(*this);
        return build();
    }
    // Within During, after a successful fit: the rebuild keeps it.
    bool Fitted() const { return m_Active && m_Fitted; }
    // Within During: a BuildFromSF is one of the bootstrap's rebuilds.
    bool Active() const { return m_Active; }
    void MarkFitted() { m_Fitted = m_Active; }

private:
    bool m_Active = false;
    bool m_Fitted = false;
};
