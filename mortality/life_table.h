// Life tables: the record of a "LifeTable" subtable with its frequency and
// duration codes, and the conversions that turn a frequency measure (death
// rates, probabilities, deaths or survival fractions) plus a duration measure
// (separation factors, person-years lived per interval, person-years lived
// after each age, or life expectancies) into survival-fraction nodes with
// the cumulative person-years at each node.
//
// Ages are in years; l, deaths and person-years are per unit of l(0) = 1.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mortality/mort_build_method.h"
#include "store/object.h"

// A point measure (person-years lived after each age, or life expectancy at
// each age) by age.
struct DurationPoints {
    std::uint32_t n = 0;
    std::vector<double> age;
    std::vector<double> use;  // 1 for every point
    std::vector<double> value;
};

struct LifeTable {
    std::uint32_t n = 0;
    std::vector<double> x;
    std::vector<double> xend;  // the last is +infinity for an open last row
    std::vector<double> deathRate, deathProb, sepFactor, survFrac, deaths, yearsLived, yearsLivedAfter, lifeExp;
    std::vector<double> use;
    bool hasDeathRate = false, hasDeathProb = false, hasSepFactor = false, hasSurvFrac = false,
         hasDeaths = false, hasYearsLived = false, hasYearsLivedAfter = false, hasLifeExp = false;
    bool hasOpenLifeExp = false;
    double openLifeExp = -1.0;
    std::string frequency = "MLDQ";  // frequency codes in order of preference
    std::string duration = "ALTE";   // duration codes in order of preference

    // Upper-cases text; every character must be a code, else "Unknown
    // frequency measure: " / "Unknown duration measure: " and the first
    // offending character, leaving the string unchanged.
    bool SetFrequency(const std::string& text, std::string& err);
    bool SetDuration(const std::string& text, std::string& err);
    bool HasFrequencyData() const;
    bool HasDurationData() const;
    // The first code whose column is present; the whole string when none is.
    std::string FrequencyMeasure() const;
    std::string DurationMeasure() const;

    bool GetDeathRates(MortData& data, std::string& err) const;
    // Probabilities and the expectation of life at the start of the open
    // interval (an open row is appended when OpenLifeExp was given).
    bool GetDeathProbs(MortData& data, double& openLifeExpOut, std::string& err) const;
    bool GetSurvivalFractions(std::vector<double>& xendOut, std::vector<double>& sf, double& openYears,
                              std::string& err) const;
    bool GetDeathsAsSF(std::vector<double>& xendOut, std::vector<double>& sf, double& openYears,
                       std::string& err) const;
    bool GetSeparationFactors(MortData& data, std::string& err) const;
    bool GetYearsLived(MortData& data, std::string& err) const;
    bool GetYearsLivedAfter(DurationPoints& points, std::string& err) const;
    bool GetLifeExp(DurationPoints& points, std::string& err) const;
    // -1 when the table has no open row or its duration column gives none.
    bool GetOpenLifeExp(double& e, std::string& err) const;
    bool GetOpenYearsLived(double& years, std::string& err) const;
};

// Fills table from the "LifeTable" subtable and the "OpenLifeExp",
// "LTFrequency" and "LTDuration" properties of obj. Messages end with the
// object's name.
bool ReadLifeTable(const Object& obj, LifeTable& table, std::string& err);

// The output of every conversion: node ages (the first 0), l (the first 1),
// person-years from 0 to each node (the first 0), and person-years beyond
// the last node (0 without an open interval).
struct LifeTableNodes {
    std::vector<double> xend;
    std::vector<double> sf;
    std::vector<double> cumYears;
    double openYears = 0.0;
};

// Running products of (1 - q) over rows contiguous from age 0.
bool SFFromDeathProbs(const MortData& data, double openLifeExp, std::vector<double>& xend,
                      std::vector<double>& sf, double& openYears, std::string& err);

bool SFFromDRAndSeparationFactors(const MortData& rates, const MortData& sfacts, LifeTableNodes& out,
                                  std::string& err);
bool SFFromDRAndYearsLived(const MortData& rates, const MortData& pyears, LifeTableNodes& out, std::string& err);
bool SFFromDRAndYearsLivedAfter(const MortData& rates, const DurationPoints& tyears, LifeTableNodes& out,
                                std::string& err);
bool SFFromDRAndLifeExp(const MortData& rates, const DurationPoints& eyears, LifeTableNodes& out,
                        std::string& err);
// From survival nodes (xend ascending, without age 0; an infinite last node
// is ignored, as is openYears: the duration measure gives the open years).
bool SFFromSFAndSeparationFactors(const std::vector<double>& xend, const std::vector<double>& sf,
                                  const MortData& sfacts, LifeTableNodes& out, std::string& err);
bool SFFromSFAndYearsLived(const std::vector<double>& xend, const std::vector<double>& sf, const MortData& pyears,
                           LifeTableNodes& out, std::string& err);
bool SFFromSFAndYearsLivedAfter(const std::vector<double>& xend, const std::vector<double>& sf,
                                const DurationPoints& tyears, LifeTableNodes& out, std::string& err);
bool SFFromSFAndLifeExp(const std::vector<double>& xend, const std::vector<double>& sf,
                        const DurationPoints& eyears, LifeTableNodes& out, std::string& err);

// Readers of the duration tables of a duration-measure object: row i covers
// [Age[i], Age[i+1]), the last row is open.
bool ReadSeparationFactors(const Object& obj, const std::string& table, MortData& data, std::string& err);
bool ReadYearsLived(const Object& obj, const std::string& table, MortData& data, std::string& err);
bool ReadYearsLivedAfter(const Object& obj, const std::string& table, DurationPoints& points, std::string& err);
bool ReadLifeExp(const Object& obj, const std::string& table, DurationPoints& points, std::string& err);

// The first duration table ("SeparationFactors", "YearsLivedTable",
// "YearsLivedAfterTable", "LifeExpectancies") of the stored object (handle,
// type) applied to the rates or to the survival nodes.
bool LifeTableFromDuration(const MortData& rates, const std::string& handle, const std::string& type,
                           LifeTableNodes& out, std::string& err);
bool LifeTableFromDuration(const std::vector<double>& xend, const std::vector<double>& sf, double openYears,
                           const std::string& handle, const std::string& type, LifeTableNodes& out,
                           std::string& err);

// The default build of every method from a life table: the frequency
// measure goes to BuildFromDR, BuildFromDP or BuildFromSF.
bool DefaultBuildFromLifeTable(MortBuildMethod& method, const LifeTable& table, std::string& err);
