--------------------------------------------------------------------------------
-- zri_register_access_handler: the downstream link over I2C (a capture unit
-- connected by the HDMI connector). An I2C target at g_ADDRESS that takes
-- write transfers of four bytes each, most significant byte first, and
-- passes each as a command word (zri_pkg). It acknowledges its address and
-- every byte; reads are not answered. SCL and SDA are sampled in clk, which
-- must run at least ten times faster than SCL.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;

entity zri_register_access_handler is
   generic (
      g_ADDRESS : std_logic_vector(6 downto 0) := "1011010"
   );
   port (
      clk       : in    std_logic;
      rst       : in    std_logic;
      SCL       : in    std_logic;
      SDA       : inout std_logic;
      cmd_word  : out   t_word;
      cmd_valid : out   std_logic
   );
end entity zri_register_access_handler;

architecture rtl of zri_register_access_handler is
   signal scl_sync, sda_sync : std_logic_vector(2 downto 0) := (others => '1');
   attribute async_reg of scl_sync, sda_sync : signal is "true";

   type t_state is (s_idle, s_address, s_address_ack, s_data, s_data_ack, s_ignore);
   signal state     : t_state := s_idle;
   signal shifter   : std_logic_vector(7 downto 0) := (others => '0');
   signal bit_count : natural range 0 to 8 := 0;
   signal bytes     : natural range 0 to 3 := 0;
   signal word      : t_word := (others => '0');
   signal sda_low   : std_logic := '0';
   signal valid     : std_logic := '0';
begin

   SDA <= '0' when sda_low = '1' else 'Z';

   p_i2c : process (clk)
      variable scl_rise, scl_fall, start, stop : boolean;
   begin
      if rising_edge(clk) then
         scl_sync <= scl_sync(1 downto 0) & SCL;
         sda_sync <= sda_sync(1 downto 0) & SDA;
         scl_rise := scl_sync(2 downto 1) = "01";
         scl_fall := scl_sync(2 downto 1) = "10";
         start    := scl_sync(1) = '1' and sda_sync(2 downto 1) = "10";
         stop     := scl_sync(1) = '1' and sda_sync(2 downto 1) = "01";
         valid    <= '0';
         if rst = '1' or stop then
            state   <= s_idle;
            sda_low <= '0';
         elsif start then
            state     <= s_address;
            bit_count <= 0;
            sda_low   <= '0';
         else
            case state is
               when s_idle | s_ignore =>
                  null;
               when s_address | s_data =>
                  if scl_rise then
                     shifter   <= shifter(6 downto 0) & sda_sync(1);
                     bit_count <= bit_count + 1;
                  elsif scl_fall and bit_count = 8 then
                     bit_count <= 0;
                     if state = s_address then
                        if shifter(7 downto 1) = g_ADDRESS and shifter(0) = '0' then
                           sda_low <= '1';
                           bytes   <= 0;
                           state   <= s_address_ack;
                        else
                           state <= s_ignore;
                        end if;
                     else
                        sda_low <= '1';
                        word    <= word(23 downto 0) & shifter;
                        if bytes = 3 then
                           valid <= '1';
                           bytes <= 0;
                        else
                           bytes <= bytes + 1;
                        end if;
                        state <= s_data_ack;
                     end if;
                  end if;
               when s_address_ack | s_data_ack =>
                  if scl_fall then
                     sda_low <= '0';
                     state   <= s_data;
                  end if;
            end case;
         end if;
      end if;
   end process;

   cmd_word  <= word;
   cmd_valid <= valid;

end architecture rtl;
