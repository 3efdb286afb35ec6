#pragma once

int report();
