#pragma once

int comando();
