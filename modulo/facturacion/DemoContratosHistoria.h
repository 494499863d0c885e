// The demo's contracts with a history: both companies of the demo group, every
// periodicity and billing mode, periods from three years back renewed through
// the data model, and the states the later windows list (not renewed for the
// current year, cancelled, owed CPI, routes, billed due dates).
#pragma once

class TDatosComunes;

// Creates the contracts of both companies (after CrearContratosDemo, whose
// contract types of the first company it uses), each through the contract datasets
// and their record rules as a user would in the contract window, renewed with
// RenovarContrato year by year up to the current one (some stop a year short).
// Then: the first due date of a few of them billed; one cancelled through the
// cancellation procedure; an applied CPI increment whose owed part is collected
// with the next due date on one contract and on a delivery note of its own on
// another; two routes of the first company with their shipping addresses in
// order, one address with a vacation address in force. The working company is
// 1 again when it returns (also after an error). Returns the contracts made.
int CrearContratosDemoHistoria(TDatosComunes &Datos);
