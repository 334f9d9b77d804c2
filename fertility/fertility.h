// Fertility models: the fertility objects, their pool, births and net
// reproduction, and the fertility build methods.
#pragma once
