#pragma once

int session();
